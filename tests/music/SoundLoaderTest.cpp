/*
 * Checks that a sound can be played while its file is still coming in, and that a failed request
 * reports its status. The server thread sends the extracts from memory and blocks on a condition
 * variable before a piece that is not yet allowed. The test thread raises the allowance with
 * letGo() and turns the frame loop by hand in frameUntil(), so it decides both how much may arrive
 * and how far the clock moves. Both threads touch the allowance and the open flag only under the
 * mutex.
 */
#include "music/SoundLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/sound/SoundManager.h"
#include "remoting/CallManager.h"
#include "support/LoopbackHttpServer.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The real HTTP layer against a loopback server that sends each extract in pieces of 8 KB,
// one piece each time the test lets one go: a download as slow as the test wants.
class SoundLoaderTest : public ::testing::Test {
  protected:
    // The transport, the updater, the sound manager and the loader are shared by the whole
    // process, so each test starts them afresh and clears them again in TearDown.
    void SetUp() override {
        rt::HttpTransport::install(&transport);
        Updater::reset();
        Updater::init({}, false);
        rt::SoundManager::resetShared();
        SoundLoader::reset();
        for (const char* name : {"9002.mp3", "9001.m4a"}) {
            files[name] = readFile(std::string(VELTO_DATA_DIR) + "/extracts/" + name);
        }
        server.server.Get(
            R"(/x/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
                auto it = files.find(req.matches[1].str());
                if (it == files.end()) {
                    res.status = 404;
                    return;
                }
                // A reference is enough for the provider below, which runs later: map entries stay
                // in place and none is removed during a test.
                const std::string& body = it->second;
                res.set_content_provider(
                    body.size(), "application/octet-stream",
                    [this, &body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        std::unique_lock<std::mutex> lock(mutex);
                        // With three pieces allowed, offsets 0, 8192 and 16384 pass and 24576
                        // waits. Once open is set, the offset no longer matters.
                        gate.wait(lock, [&] { return open || offset < allowed * PIECE; });
                        // The last piece is cut to what is left of the body.
                        std::size_t n = std::min(PIECE, body.size() - offset);
                        return sink.write(body.data() + offset, n);
                    });
            });
        server.start();
    }
    void TearDown() override {
        // Opens the gate first: a handler still waiting on it would otherwise never return.
        letGo(1000000);
        SoundLoader::reset();
        rt::HttpTransport::install(nullptr);
        Updater::reset();
        rt::SoundManager::resetShared();
    }
    void letGo(std::size_t pieces) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Allowances add up over calls, while open follows the latest call: a million or more
            // lifts the limit, a smaller number puts it back.
            allowed += pieces;
            open = pieces >= 1000000;
        }
        gate.notify_all();
    }
    // Frames of 20 ms: the network, the decoding threads, the loader and the mixer's sink.
    void frameUntil(const std::function<bool()>& done) {
        // The limit is real time, because the manual clock moves 20 ms a turn however long the
        // turn takes.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            transport.pump(20);
            SoundLoader::settle();
            clock.advance(20);
            Updater::update();
            rt::SoundManager::shared().update(clock.now());
        }
        ASSERT_TRUE(done());
    }

    static constexpr std::size_t PIECE = 8192;
    rt::ScopedManualClock clock{1'700'000'000'000.0};
    testsupport::LoopbackHttpServer server;
    rt::CurlTransport transport;
    std::map<std::string, std::string> files;
    std::mutex mutex;
    std::condition_variable gate;
    std::size_t allowed = 0;
    bool open = false;
};

TEST_F(SoundLoaderTest, MusicIsHeardWhileTheRestDownloads) {
    for (const char* name : {"9002.mp3", "9001.m4a"}) {
        SCOPED_TRACE(name);
        bool started = false, completed = false;
        std::size_t received = 0, total = 0;
        // The handlers are added before load(), so the first events cannot be missed.
        SoundLoader::onLoadStarted().add([&](const std::string&) { started = true; });
        SoundLoader::onLoadProgress().add([&](const std::string&, std::size_t r, std::size_t t) {
            received = r;
            total = t;
        });
        SoundLoader::onLoadCompleted().add([&](const std::string&) { completed = true; });
        SoundLoader::load(server.url("/x/") + name, "music");
        letGo(3);
        frameUntil([&] { return started; });
        EXPECT_TRUE(SoundLoader::isLoading("music"));
        // Started on what the first pieces brought, long before the end.
        EXPECT_GT(received, 0u);
        // At most 3 * 8192 = 24576 bytes can have come, while the total is already that of the
        // whole file.
        EXPECT_LE(received, 3 * PIECE);
        EXPECT_EQ(total, files[name].size());

        auto& sounds = rt::SoundManager::shared();
        sounds.sink().reset();
        rt::SoundInstance music = sounds.play("music");
        frameUntil([&] { return sounds.sink().audibleFrames() > 4410; });
        // The fourth piece is still held back at the gate, so what was heard came from the first
        // three.
        EXPECT_FALSE(completed) << "heard only once the whole file was there";

        letGo(1000000);
        frameUntil([&] { return completed; });
        EXPECT_EQ(received, files[name].size());
        EXPECT_GT(sounds.sound("music")->durationMs(), 20000);
        music.stop();
        // The handlers hold references to the locals of this pass, so they must not be called
        // after it ends.
        SoundLoader::reset();
        std::lock_guard<std::mutex> lock(mutex);
        // Closes the gate again, or the second file would come through without waiting.
        open = false;
        allowed = 0;
    }
}

TEST_F(SoundLoaderTest, AMissingFileFailsWithItsStatus) {
    std::string reason;
    SoundLoader::onLoadFailed().add(
        [&](const std::string&, const std::string& why) { reason = why; });
    // No letGo() is needed: the 404 is answered before a content provider is set, so the gate
    // plays no part.
    SoundLoader::load(server.url("/x/none.mp3"), "music");
    frameUntil([&] { return !reason.empty(); });
    EXPECT_EQ(reason, "HTTP status 404");
    EXPECT_FALSE(SoundLoader::isLoading("music"));
    EXPECT_FALSE(rt::SoundManager::shared().has("music"));
}

}  // namespace
}  // namespace velto
