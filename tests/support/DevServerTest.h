#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "classes/Extract.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/core/Value.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/CallManagerConfigChannel.h"
#include "support/AppStatics.h"
#include "support/DevServerProcess.h"
#include "utils/Config.h"
#include "utils/IConfigChannel.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto::test {

// A test against the development server on loopback, on the test's clock, over the real
// HTTP transport and a store of its own; every static facade starts afresh and is reset after.
class DevServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "set VELTO_DEVSERVER to the development server";
        folder = std::filesystem::temp_directory_path() /
                 ("velto-e2e-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        resetAppStatics();
        rt::HttpTransport::install(&transport);
        // The configuration's request goes through the HTTP channel, as the launcher has it.
        ConfigChannel::install(std::make_shared<CallManagerConfigChannel>());
    }
    void TearDown() override {
        resetAppStatics();
        rt::HttpTransport::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }

    // A request to the development server's control endpoint.
    void control(const std::string& json) {
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Post("/__control", json, "application/json");
        ASSERT_TRUE(res && res->status == 200) << json << (res ? " " + res->body : "");
    }
    void control(const char* json) { control(std::string(json)); }
    void control(const rt::Value& command) { control(command.toJson()); }
    // Where `label` stands among the question's four choices; 4 or more when it is not one.
    static int choiceIndex(const Extract& extract, const std::string& label) {
        const auto& choices = extract.altAnswers;
        return static_cast<int>(std::find(choices.begin(), choices.end(), label) - choices.begin());
    }
    // A session the server knows: `key` logs `uid` in.
    void addSession(const std::string& key, double uid) {
        control(
            rt::Value::object({{"addSession", rt::Value::object({{"key", key}, {"uid", uid}})}}));
    }
    // The client's store and HTTP channel to the server, as start-up opens them.
    void openChannels() {
        LocalStorage::setup("VELTO");
        LocalStorage::reset();
        Updater::init({}, false);
        CallManager::setup(server.baseUrl(), 2, 10000);
    }

    // One frame: the network, then 10 ms of the clock and the frame loop. A test that waits on
    // other sockets or feeds the mixer frames its own way.
    virtual void step() {
        transport.pump(10);
        clock.advance(10);
        rt::WallTimers::run();
        rt::FramePumps::runAll();
        Updater::update();
    }
    bool runUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            step();
        }
        return done();
    }
    // The configuration from the development server, as the start-up asks for it.
    void loadConfig(const std::string& version = "1.0.0") {
        bool complete = false;
        std::string error;
        Config::loadFromUrl(
            server.baseUrl(),
            rt::Value::object({{"locale", "en-GB"},
                               {"provider", "Google"},
                               {"platform", "ANDROID"},
                               {"version", version}}),
            [&] { complete = true; }, [&](const std::string& e) { error = e; });
        ASSERT_TRUE(runUntil([&] { return complete || !error.empty(); })) << "no configuration";
        ASSERT_TRUE(complete) << error;
    }

    rt::ScopedManualClock clock;
    DevServerProcess server;
    rt::CurlTransport transport;
    std::filesystem::path folder;
};

}  // namespace velto::test
