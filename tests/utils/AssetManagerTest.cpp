/*
 * Checks how AssetManager names, fetches, unpacks, caches and queues files, and how each kind of
 * failure is reported. Local files are written to a temporary folder set as the application
 * folder; HTTP requests go to a fake transport that holds them until it is told to deliver. A test
 * calls load(), then pump() to run timers and replies, and reads the outcome from events and last.
 * The size cap test instead runs a real transport against a loopback server.
 */
#include "utils/AssetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/codec/PngCodec.h"
#include "platform/codec/ZipWriter.h"
#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"
#include "support/LoopbackHttpServer.h"
#include "utils/Config.h"

namespace velto {
namespace {

// Answers every GET from a table of URL to body; other URLs get a 404.
class FakeTransport : public rt::HttpTransport {
  public:
    Handle send(rt::HttpRequest request, Callback callback) override {
        // The URL is noted with its query and stays in the list after delivery or cancelling, so
        // tests can check what was asked for. The callback is only stored here, so no reply
        // arrives from inside send.
        requests.push_back(request.url);
        pending.push_back({next, std::move(request), std::move(callback)});
        return next++;
    }
    void cancel(Handle handle) override {
        // Once out of pending, the request is not seen by deliverAll, so its callback does not
        // run.
        std::erase_if(pending, [handle](const auto& p) { return p.handle == handle; });
    }
    void deliverAll() {
        // The list is taken out first because a callback may send again, and growing pending
        // during the loop would break the iteration. A request sent that way waits for the next
        // deliverAll.
        auto list = std::move(pending);
        pending.clear();
        for (auto& p : list) {
            rt::HttpResponse r;
            std::string url = p.request.url.substr(0, p.request.url.find('?'));
            auto it = bodies.find(url);
            r.status = it == bodies.end() ? 404 : 200;
            r.body = it == bodies.end() ? "404 Not Found" : it->second;
            p.callback(r);
        }
    }
    struct Pending {
        Handle handle;
        rt::HttpRequest request;
        Callback callback;
    };
    // Keys are full URLs without a query.
    std::map<std::string, std::string> bodies;
    std::vector<Pending> pending;
    std::vector<std::string> requests;
    Handle next = 1;
};

std::string bytesText(const rt::ByteArray& b) {
    return std::string(b.begin(), b.end());
}
rt::ByteArray textBytes(const std::string& s) {
    return rt::ByteArray(s.begin(), s.end());
}

class AssetManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config::reset();
        AssetManager::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(&http);
        root = std::filesystem::temp_directory_path() /
               ("velto-assets-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name depends on the test's name alone, so files left by an earlier run that
        // was cut short would otherwise be found by this one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data");
        // The application folder is static state; it is kept here so that TearDown can put it
        // back.
        previousFolder = Asset::applicationFolder();
        Asset::setApplicationFolder(root.string());
    }
    void TearDown() override {
        // The manager and the timers are reset while the fake transport is still installed and
        // alive; only then is the pointer to it withdrawn.
        AssetManager::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(nullptr);
        Asset::setApplicationFolder(previousFolder);
        std::filesystem::remove_all(root);
        Config::reset();
    }
    void write(const std::string& name, const std::string& content) {
        // The stream is a temporary that closes at the end of the statement, so the content is
        // written out before a following load. Binary mode keeps archive and picture bytes
        // unchanged.
        std::ofstream(root / name, std::ios::binary) << content;
    }
    void pump() {
        // Several rounds, because one step can lead to another: a reply may plan a timer, and a
        // finished file lets a queued one start. The count is fixed, so a chain that never ends
        // cannot hang the test.
        for (int i = 0; i < 4; ++i) {
            rt::WallTimers::run();
            http.deliverAll();
        }
    }
    // Loads and records the outcome.
    void load(const std::string& url, AssetManager::Reload reload = false, bool queued = false,
              bool prefix = true) {
        // Both outcomes store the asset in last, and events keeps the order in which they came.
        // reload is either a flag or the name of a Config value holding a version, as
        // RootPathAndVersionQueries shows.
        AssetManager::load(
            url,
            [this](const LoadingEvent& e) {
                events.push_back("complete");
                last = e.contentAs<Asset>();
            },
            {},
            [this](const LoadingEvent& e) {
                events.push_back("error " + e.error());
                last = e.contentAs<Asset>();
            },
            reload, queued, prefix);
    }

    // No test here advances this clock, so loads have to finish without time passing on it.
    rt::ScopedManualClock clock;
    FakeTransport http;
    std::filesystem::path root;
    std::string previousFolder;
    std::vector<std::string> events;
    std::shared_ptr<Asset> last;
};

TEST_F(AssetManagerTest, TypeComesFromTheFileName) {
    struct Case {
        const char* name;
        const char* type;
    };
    // Endings are matched whatever their case, and a picture's ending before ".zip" counts:
    // "x.JPG.ZIP" is GRAPHICZIP while "data.zip" is plain ZIP. The end of the whole name decides,
    // so the query in "pic.png?v=3" makes it OTHER.
    const std::vector<Case> cases = {
        {"a/b.png", Asset::GRAPHIC},      {"B.PNG", Asset::GRAPHIC},
        {"items.swf", Asset::GRAPHIC},    {"pic.png.zip", Asset::GRAPHICZIP},
        {"x.JPG.ZIP", Asset::GRAPHICZIP}, {"data.zip", Asset::ZIP},
        {"a.jpeg", Asset::OTHER},         {"model.DAE", Asset::OTHER},
        {"noext", Asset::OTHER},          {"texts.xml", Asset::OTHER},
        {"pic.png?v=3", Asset::OTHER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Asset::typeFromName(c.name), c.type) << c.name;
    }
}

TEST_F(AssetManagerTest, FileNamesThatLeaveTheirFolderAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Two dots count only as a whole path segment: "a..b" passes. Escapes do not hide a step up:
    // "data/..%2fx" is refused, although it would resolve to "x" inside the root. Web URLs pass
    // when they name a host, while "file:" URLs, drive letters and backslashes do not.
    const std::vector<Case> cases = {
        {"data/target.txt", true},
        {"./data/target.txt", true},
        {"http://127.0.0.1:8080/data/texts/en/texts.xml?v=2", true},
        {"https://cdn.example/a..b/c.png", true},
        {"../etc/passwd", false},
        {"data/../../etc/passwd", false},
        {"data/%2e%2e/%2E%2E/x", false},
        {"data/..%2fx", false},
        {"/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"C:/x", false},
        {"data\\..\\x", false},
        {"http://host/a/../../b", false},
        {"http:/nohost", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Asset::isSafeFileName(c.name), c.safe) << c.name;
    }
}

TEST_F(AssetManagerTest, RefusedAndFailedLoadsEndInLoadingError) {
    write("data/ok.txt", "fine");
    // Five different ways to fail: a refused name, an absent file, a URL missing from the fake's
    // table and so answered with 404, a .png without PNG data, and a broken archive.
    load("../outside.txt");
    load("data/missing.txt");
    load("http://127.0.0.1:9/nothing.txt");
    write("data/fake.png", "MZ this is a program");
    load("data/fake.png");
    // The text opens with the signature of a zip entry, so looking at the first four bytes is not
    // enough to detect the damage.
    write("data/broken.zip", "PK\x03\x04 not really");
    load("data/broken.zip");
    EXPECT_TRUE(events.empty());  // never from inside load
    pump();
    ASSERT_EQ(events.size(), 5u);
    for (const auto& e : events) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(e.rfind("error ", 0), 0u) << e;
    }
    EXPECT_EQ(events[0], "error securityError : refused file name");
    EXPECT_FALSE(AssetManager::isCached("data/missing.txt"));
    // A failed file loads anew on the next request.
    write("data/missing.txt", "here now");
    events.clear();
    load("data/missing.txt");
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
    EXPECT_EQ(last->data().toString(), "here now");
}

TEST_F(AssetManagerTest, CacheHitAnswersAtOnceWithAClone) {
    write("data/target.txt", "DEV");
    load("data/target.txt");
    pump();
    ASSERT_EQ(events, (std::vector<std::string>{"complete"}));
    auto first = last;
    EXPECT_TRUE(AssetManager::isCached("data/target.txt"));
    // The three bytes of "DEV".
    EXPECT_EQ(AssetManager::bytesTotal(), 3u);

    // Even with reload set, a cached file is answered from the cache, inside the call and without
    // a pump.
    load("data/target.txt", true);
    ASSERT_EQ(events.size(), 2u);  // before load returned
    // The caller gets another Asset object with the same content, not the one handed out before.
    EXPECT_NE(last, first);
    EXPECT_EQ(last->data().toString(), "DEV");

    AssetManager::unload("data/target.txt");
    write("data/target.txt", "PROD");
    load("data/target.txt");
    // After unload the file is no longer answered at once: the count stays at 2 until pump, and
    // then the new content is read from disk.
    EXPECT_EQ(events.size(), 2u);
    pump();
    EXPECT_EQ(last->data().toString(), "PROD");
}

TEST_F(AssetManagerTest, RootPathAndVersionQueries) {
    Config::setROOT_PATH("http://127.0.0.1:9/static/");
    // A Config value named by reload becomes the query: 12 gives "?v=12". A value of "0" or a name
    // with no value gives no query, and reload set to true gives a fraction that differs from one
    // request to the next.
    Config::setValue("VERSION_TEXTS", 12);
    Config::setValue("VERSION_ITEMS", "0");
    http.bodies["http://127.0.0.1:9/static/t.xml"] = "<x/>";
    load("t.xml", "VERSION_TEXTS");
    load("i.xml", "VERSION_ITEMS");
    load("http://127.0.0.1:9/abs.xml", "VERSION_MISSING");
    load("r1.xml", true);
    load("r2.xml", true);
    load("http://other/p.xml", false, false, false);
    // Unqueued HTTP loads are sent from inside load, so all six requests are there before the
    // first pump.
    ASSERT_EQ(http.requests.size(), 6u);
    EXPECT_EQ(http.requests[0], "http://127.0.0.1:9/static/t.xml?v=12");
    EXPECT_EQ(http.requests[1], "http://127.0.0.1:9/static/i.xml");
    EXPECT_EQ(http.requests[2], "http://127.0.0.1:9/abs.xml");
    EXPECT_EQ(http.requests[3].rfind("http://127.0.0.1:9/static/r1.xml?v=0.", 0), 0u);
    EXPECT_NE(http.requests[3].substr(http.requests[3].find('?')),
              http.requests[4].substr(http.requests[4].find('?')));
    EXPECT_EQ(http.requests[5], "http://other/p.xml");
    pump();
    // The cache key has the root path but not the version query.
    EXPECT_TRUE(AssetManager::isCached("http://127.0.0.1:9/static/t.xml"));
}

TEST_F(AssetManagerTest, ArchivesGiveTheirFirstEntryAndPicturesTheirPixels) {
    rt::ZipWriter zip;
    zip.add("first.txt", textBytes("one"));
    // A second entry shows that a plain archive yields its first entry alone.
    zip.add("second.txt", textBytes("two"));
    write("data/pack.zip", bytesText(zip.finish().value()));
    rt::Image img(3, 2, 0xFF112233);
    auto png = rt::PngCodec::encode(img).value();
    write("data/pic.png", bytesText(png));
    write("data/pic.png.zip", bytesText(rt::ZipWriter::single("pic.png", png).value()));
    // Under a .swf name the content is a zip kept whole as a library, whose entries are then found
    // by name.
    rt::ZipWriter library;
    library.add("manifest.json", textBytes("{}"));
    library.add("hat.png", png);
    write("data/items.swf", bytesText(library.finish().value()));

    std::vector<std::shared_ptr<Asset>> done;
    for (const char* name :
         {"data/pack.zip", "data/pic.png", "data/pic.png.zip", "data/items.swf"}) {
        AssetManager::load(name,
                           [&](const LoadingEvent& e) { done.push_back(e.contentAs<Asset>()); });
    }
    pump();
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(bytesText(done[0]->data().asBytes()), "one");
    ASSERT_TRUE(done[1]->image());
    EXPECT_EQ(done[1]->image()->width, 3);
    EXPECT_EQ(done[1]->image()->at(2, 1), 0xFF112233u);
    // Loaded as "pic.png.zip", the asset ends up as GRAPHIC with its picture decoded, no longer as
    // GRAPHICZIP.
    EXPECT_EQ(done[2]->fileType(), Asset::GRAPHIC);
    EXPECT_EQ(done[2]->image()->height, 2);
    ASSERT_TRUE(done[3]->library());
    EXPECT_TRUE(done[3]->library()->find("manifest.json").has_value());

    // Unloading releases the shared pixels: clones go blank too.
    std::shared_ptr<Asset> clone;
    AssetManager::load("data/pic.png",
                       [&](const LoadingEvent& e) { clone = e.contentAs<Asset>(); });
    // The picture is cached by now, so the callback has already run inside load and no pump is
    // needed.
    ASSERT_TRUE(clone);
    AssetManager::unload("data/pic.png");
    EXPECT_EQ(clone->image()->width, 0);
}

TEST_F(AssetManagerTest, QueuedFilesWaitForTheFileLoading) {
    write("data/a.txt", "a");
    write("data/b.txt", "b");
    write("data/c.txt", "c");
    std::vector<std::string> order;
    auto record = [&](const LoadingEvent& e) {
        order.push_back(e.contentAs<Asset>()->shortFileName());
    };
    AssetManager::load("data/a.txt", record);
    AssetManager::load("data/b.txt", record, {}, {}, false, true);
    AssetManager::load("data/c.txt", record, {}, {}, false, true);
    // a.txt was not queued and goes first; b.txt and c.txt wait for it. Each run of the timers
    // finishes one file, and the next one completes no earlier than the following run, so three
    // files take three runs.
    rt::WallTimers::run();
    EXPECT_EQ(order, (std::vector<std::string>{"a.txt"}));
    rt::WallTimers::run();
    EXPECT_EQ(order, (std::vector<std::string>{"a.txt", "b.txt"}));
    rt::WallTimers::run();
    EXPECT_EQ(order, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// A text file from a server is held whole and parsed, so it has a cap of its own; archives and
// pictures keep the download cap.
TEST_F(AssetManagerTest, TextFilesOverHttpHaveASizeCapOfTheirOwn) {
    // The limit is inclusive: a reply of exactly cap bytes completes, and one byte more is an
    // error.
    const std::size_t cap = rt::HttpRequest::MAX_TEXT_REPLY_BYTES;
    testsupport::LoopbackHttpServer server;
    server.server.Get("/fits.xml", [cap](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(cap, 'a'), "text/xml");
    });
    server.server.Get("/big.xml", [cap](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(cap + 1, 'a'), "text/xml");
    });
    server.server.Get("/big.zip", [cap](const httplib::Request&, httplib::Response& res) {
        // One byte over the text cap as well, yet the download goes through; the load fails later,
        // when the run of 'z' turns out not to be an archive.
        res.set_content(std::string(cap + 1, 'z'), "application/zip");
    });
    server.start();
    rt::CurlTransport curl;
    rt::HttpTransport::install(&curl);
    std::map<std::string, std::string> outcome;
    for (std::string name : {"/fits.xml", "/big.xml", "/big.zip"}) {
        AssetManager::load(
            server.url(name),
            [&outcome, name](const LoadingEvent& e) {
                // name is captured by value, because the callbacks run after the loop variable is
                // gone.
                outcome[name] = "complete " + std::to_string(e.contentAs<Asset>()->data().size());
            },
            {}, [&outcome, name](const LoadingEvent& e) { outcome[name] = "error " + e.error(); },
            false, false, false);
    }
    // The deadline only guards against a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Real sockets need real time, so the deadline uses the steady clock and not the fixture's
    // manual one.
    while (outcome.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        curl.pump(50);
        rt::WallTimers::run();
    }
    // curl is local to this test, so the fixture's transport goes back in before curl is destroyed
    // and its pointer goes stale.
    rt::HttpTransport::install(&http);
    // A load that never ended has no entry; operator[] then gives an empty string and the
    // expectation fails.
    EXPECT_EQ(outcome["/fits.xml"], "complete " + std::to_string(cap));
    EXPECT_NE(outcome["/big.xml"].find("reply too large"), std::string::npos)
        << outcome["/big.xml"];
    EXPECT_EQ(outcome["/big.zip"].rfind("error ioError : archive", 0), 0u) << outcome["/big.zip"];
}

}  // namespace
}  // namespace velto
