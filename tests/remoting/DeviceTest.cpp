/*
 * Exercises device detection, CPU scoring, connectivity reading, the repeating traffic probes and
 * the one-off network test, with fakes standing in for the platform. The fixture installs fake
 * device facts, a fake HTTP transport and a manual clock, so time passes when a test runs frames.
 * Each frame advances the clock, fires timers, delivers queued replies and updates the frame loop;
 * expectations count requests and read the static state of Device. That state is shared by the
 * whole process, which is why set-up and tear-down reset it around each test.
 */
#include "utils/Device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/CallManagerHttpCalls.h"
#include "utils/Config.h"
#include "utils/IBuddyPing.h"
#include "utils/IDeviceIdentity.h"
#include "utils/IWatchdog.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// The public fields are read at the moment of each call, so a test changes them first and then
// calls the Device method that looks at them.
class FakeFacts : public rt::DeviceFacts {
  public:
    std::string runtimeVersion() const override { return runtime; }
    std::string operatingSystem() const override { return os; }
    std::string cpuArchitecture() const override { return "ARM"; }
    double screenResolutionX() const override { return x; }
    double screenResolutionY() const override { return y; }
    double screenDPI() const override { return 240; }
    std::optional<std::string> language() const override { return "fr"; }
    std::optional<std::string> locale() const override { return "fr-FR"; }
    std::optional<std::string> currency() const override { return std::nullopt; }
    std::string capabilities() const override { return "A=t&OS=" + os; }
    std::optional<NetworkState> networkInformation() const override { return network; }
    double memoryBytes() const override { return 3 * 1048576.0; }

    std::string runtime = "LNX 1,0,0,0";
    std::string os = "Linux";
    double x = 480;
    double y = 800;
    // Left empty, this reports that no connectivity information is available; a test fills it in
    // before checking the network.
    std::optional<NetworkState> network;
};

// The application object's answers about the device, and the watchdog values it is given.
class FakeApplication : public IDeviceIdentity, public IWatchdog {
  public:
    // Without a handler the callback is dropped, so the caller gets no answer. A handler may also
    // keep the callback and answer later, which lets a test separate the question from the reply.
    void getDeviceId(std::function<void(const std::string&)> done) override {
        if (deviceId) {
            deviceId(std::move(done));
        }
    }
    void getDeviceProperties(std::function<void(const rt::Value&)> done) override {
        if (properties) {
            properties(std::move(done));
        }
    }
    // Recorded as key=value in call order, so one comparison checks names, values and sequence.
    void setGlobalValue(const std::string& key, const rt::Value& value) override {
        globals.push_back(key + "=" + value.toString());
    }

    std::function<void(std::function<void(const std::string&)>)> deviceId;
    std::function<void(std::function<void(const rt::Value&)>)> properties;
    std::vector<std::string> globals;
};

// A buddy connection whose ping is always sent, counted.
class CountingBuddyPing : public IBuddyPing {
  public:
    // Returning true reports the ping as sent. The answer doesn't come from here: the test
    // supplies it through Device::handleBuddyPing, or withholds it to provoke a time-out.
    bool ping() override {
        ++pings;
        return true;
    }
    int pings = 0;
};

// Answers each request through a handler the test sets; requests wait for `deliver`.
class FakeTransport : public rt::HttpTransport {
  public:
    using Handler = std::function<rt::HttpResponse(const rt::HttpRequest&)>;
    // The request is copied into the log before it is moved into the queue. The log keeps requests
    // that were answered or cancelled, so its size counts everything sent. The callback never runs
    // inside this call.
    Handle send(rt::HttpRequest request, Callback callback) override {
        requests.push_back(request);
        pending.push_back({next, std::move(request), std::move(callback)});
        return next++;
    }
    void cancel(Handle h) override {
        std::erase_if(pending, [h](const auto& p) { return p.handle == h; });
    }
    void deliver() {
        // The queue is moved out before any callback runs, because a callback may send again and
        // so grow the queue during the loop. Such a new request waits for the next delivery, hence
        // at least one more frame.
        auto list = std::move(pending);
        pending.clear();
        for (auto& p : list) {
            p.callback(handler(p.request));
        }
    }
    struct Pending {
        Handle handle;
        rt::HttpRequest request;
        Callback callback;
    };
    // The default reply is a success, so traffic probes are answered unless a test sets another
    // handler.
    Handler handler = [](const rt::HttpRequest&) {
        rt::HttpResponse r;
        r.status = 200;
        r.body = "ok";
        return r;
    };
    std::vector<rt::HttpRequest> requests;
    std::vector<Pending> pending;
    Handle next = 1;
};

// Takes the text between the first "key=" and the next "&". For "a=1&time=25" and "time" the match
// is at 4, the value starts at 9 and the result is "25". With no "&" after it, substr clamps the
// oversized length to the end of the text; a missing key gives an empty string.
std::string formValue(const std::string& text, const std::string& key) {
    std::size_t pos = text.find(key + "=");
    if (pos == std::string::npos) {
        return "";
    }
    pos += key.size() + 1;
    return text.substr(pos, text.find('&', pos) - pos);
}

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name and is emptied first, so stored options such as the
        // CPU history can't leak in from another test or an earlier run.
        folder = std::filesystem::temp_directory_path() /
                 ("velto-device-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::close();
        LocalStorage::setup("VELTO_TEST");
        LocalStorage::reset();
        rt::DeviceFacts::install(&facts);
        rt::HttpTransport::install(&http);
        rt::WallTimers::reset();
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        CallManager::reset();
        CallManager::setup(std::string("http://127.0.0.1:9/"), 2, 10000);
        Device::reset();
        HttpCalls::install(std::make_shared<CallManagerHttpCalls>());
    }
    void TearDown() override {
        DeviceIdentity::reset();
        Watchdog::reset();
        BuddyPing::reset();
        HttpCalls::reset();
        Device::reset();
        CallManager::reset();
        Updater::reset();
        rt::WallTimers::reset();
        // The transport and the facts were installed as plain pointers to members of this fixture.
        // They must be uninstalled here, before those members are destroyed.
        rt::HttpTransport::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        Config::reset();
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }
    // One frame: the wall-clock timers, the replies, then the frame loop.
    void frame(double ms = 10) {
        clock.advance(ms);
        rt::WallTimers::run();
        http.deliver();
        // The second pass lets timers that the replies armed or made due run in the same frame.
        rt::WallTimers::run();
        Updater::update();
    }
    // Time moves in whole 10 ms frames, so a duration is rounded up: run(1000) makes 100 frames,
    // and run(15) would make two and advance 20 ms.
    void run(double ms) {
        for (double t = 0; t < ms; t += 10) {
            frame();
        }
    }

    rt::ScopedManualClock clock;
    FakeFacts facts;
    FakeTransport http;
    std::filesystem::path folder;
};

TEST_F(DeviceTest, DetectionMapsTheRuntimeVersionText) {
    struct Case {
        const char* runtime;
        const char* os;
        const char* type;
        const char* plateform;
        const char* version;
        int quality;
    };
    // The leading word of the runtime text selects the platform, in either letter case. For iOS,
    // PHONE or PAD needs a model such as "iPhone10,3" in the system text; a bare "iPhone OS" stays
    // UNDEFINED. Desktop PC and MAC take the system text as their version, and an unknown word
    // falls back to OTHER.
    const std::vector<Case> cases = {
        {"IOS 11,0,0,1", "iPhone OS 12.1 iPhone10,3", "MOBILE", "IOS", "PHONE", 0},
        {"ios 11,0", "iPad OS iPad7,5", "MOBILE", "IOS", "PAD", 0},
        {"IOS 11,0", "iPhone OS", "MOBILE", "IOS", "UNDEFINED", 0},
        {"AND 11,0,0,1", "Linux 3.4", "MOBILE", "ANDROID", "UNDEFINED", 0},
        {"WIN 11,2,202", "Windows 10", "DESKTOP", "PC", "Windows 10", 2},
        {"MAC 11,2", "Mac OS 10.9", "DESKTOP", "MAC", "Mac OS 10.9", 2},
        {"LNX 1,0,0,0", "Linux 6.1", "DESKTOP", "OTHER", "UNDEFINED", 2},
        {"XYZ 1,0", "?", "DESKTOP", "OTHER", "UNDEFINED", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime);
        // Needed for every case, since init detects only once until Device is reset.
        Device::reset();
        facts.runtime = c.runtime;
        facts.os = c.os;
        Device::init();
        EXPECT_EQ(Device::type, c.type);
        EXPECT_EQ(Device::plateform, c.plateform);
        EXPECT_EQ(Device::version, c.version);
        EXPECT_EQ(Device::quality, c.quality);
        // The facts report 480 by 800, yet the width is expected to be 800: the longer side
        // becomes the width.
        EXPECT_EQ(Device::screenWidth, 800);
        EXPECT_EQ(Device::screenHeight, 480);
        EXPECT_EQ(Device::locale, std::optional<std::string>("fr-FR"));
        EXPECT_FALSE(Device::currency.has_value());
    }
    // A second init does nothing.
    facts.runtime = "AND 1,0";
    Device::init();
    // OTHER is left from the last case in the table. A new detection would have read ANDROID from
    // the changed runtime text.
    EXPECT_EQ(Device::plateform, "OTHER");
}

TEST_F(DeviceTest, DeviceIdAndPropertiesComeFromTheApplication) {
    // Holds the id callback so that the test can answer after init has returned, whereas the
    // properties are answered inside init.
    std::function<void(const std::string&)> answerId;
    auto app = std::make_shared<FakeApplication>();
    app->deviceId = [&](auto fn) { answerId = fn; };
    app->properties = [](auto fn) { fn(rt::Value::object({{"cpu", "arm"}})); };
    DeviceIdentity::install(app);
    Watchdog::install(app);
    Device::init();
    EXPECT_EQ(Device::deviceProps["cpu"].toString(), "arm");
    // The id stays empty until the application answers; init doesn't wait for it.
    EXPECT_EQ(Device::deviceID, "");
    answerId("ID-9");
    EXPECT_EQ(Device::deviceID, "ID-9");
}

TEST_F(DeviceTest, VersionNumbers) {
    facts.runtime = "WIN 11,2,202,228";
    // Read without calling init first. The platform word is dropped and the commas become dots.
    EXPECT_EQ(Device::getPlayerVersion(), "11.2.202.228");
    EXPECT_TRUE(Device::hasPlayerVersion(11));
    EXPECT_TRUE(Device::hasPlayerVersion(11, 2, 202, 228));
    // Parts are compared from the left and the first difference decides: 11 beats 10, so the 99 no
    // longer matters. Against 11.3 the major numbers tie and 2 is below 3, which fails.
    EXPECT_TRUE(Device::hasPlayerVersion(10, 99));
    EXPECT_FALSE(Device::hasPlayerVersion(11, 3));
    EXPECT_FALSE(Device::hasPlayerVersion(12));
    EXPECT_FALSE(Device::hasPlayerVersion(11, 2, 202, 229));
}

TEST_F(DeviceTest, CpuScoreAveragesTheStoredHistory) {
    struct Case {
        rt::Value stored;
        double raw;
        int score;
        const char* label;
        std::size_t kept;
    };
    // The expected scores fit the sum of the kept samples divided by one more than their number,
    // rounded up. Four tens plus a new 10 give 50 / 6 = 8.33, so 9; an empty history with 12 gives
    // 12 / 2 = 6. A lower score earns a better label.
    const std::vector<Case> cases = {
        {rt::Value::array({10, 10, 10, 10}), 10, 9, "MEDIUM", 5},
        {rt::Value(), 12, 6, "HIGH", 1},
        {rt::Value::array({1, 2, 3, 4, 5, 6}), 7, 5, "HIGH", 5},
        {rt::Value::array({100, 100}), 40, 60, "VERY_LOW", 3},
        {rt::Value::array({2}), 2, 2, "VERY_HIGH", 2},
        {rt::Value("garbage"), 20, 10, "MEDIUM", 1},
        {rt::Value::array({50}), 8, 20, "LOW", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toJson());
        // An undefined entry stands for a device that has no history, so the option is removed
        // instead of being written.
        if (c.stored.isUndefined()) {
            LocalStorage::deleteGlobalOption("cpuScores");
        } else {
            LocalStorage::setGlobalOption("cpuScores", c.stored.clone());
        }
        Device::applyCpuScore(c.raw);
        EXPECT_EQ(Device::cpuScore, c.score);
        EXPECT_EQ(Device::cpuScoreLabel, c.label);
        rt::Value kept = LocalStorage::getGlobalOption("cpuScores");
        EXPECT_EQ(kept.size(), c.kept);
        // The new raw sample goes to the end of the list; the oldest ones are dropped from the
        // front.
        EXPECT_EQ(kept[kept.size() - 1].toNumber(), c.raw);
    }
}

TEST_F(DeviceTest, ConnectivityIsReadOnMobileOnly) {
    auto app = std::make_shared<FakeApplication>();
    DeviceIdentity::install(app);
    Watchdog::install(app);
    const std::vector<std::string>& globals = app->globals;
    facts.network = rt::DeviceFacts::NetworkState{true, false};
    // Checked before init, while no mobile platform has been detected, so the available network
    // state is ignored and the watchdog receives nothing.
    Device::checkNetwork();
    EXPECT_FALSE(Device::isMobileDataActive);
    EXPECT_TRUE(globals.empty());
    facts.runtime = "AND 11,0";
    Device::init();
    Device::checkNetwork();
    EXPECT_TRUE(Device::isMobileDataActive);
    EXPECT_FALSE(Device::isWifiActive);
    EXPECT_EQ(globals, (std::vector<std::string>{"mobileData=true", "wifi=false"}));
}

class BoosterTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // These values must follow the base set-up, which resets the configuration.
        Config::setValue("TRAFFIC_BOOSTER_INTERVAL", 1000);
        Config::setValue("TRAFFIC_BOOSTER_URL", "ping.txt");
        Config::setValue("TRAFFIC_BOOSTER_TIMEOUT", 500);
        Config::setValue("TRAFFIC_BOOSTER_PENALTY", 900);
        Config::setValue("TRAFFIC_BOOSTER_SFS_MULTIPLY", 2);
        Config::setValue("NETWORK_OK", 100);
        Config::setValue("NETWORK_WARNING", 300);
        // The status is dereferenced inside the listener, so Device has to store it before it
        // raises the signal.
        Device::onNetworkStatus().add([this] { statuses.push_back(*Device::networkStatus); });
    }
    std::vector<std::string> statuses;
};

TEST_F(BoosterTest, ValuesAreRatedEveryFifthAfterTheFirst) {
    EXPECT_TRUE(Device::getTrafficStats().empty);
    // The 999 comes first and is dropped, so it can't spoil the average. The four values after it
    // leave the window one short of the five needed for a rating.
    for (double v : std::vector<double>{999, 100, 100, 100, 100}) {
        Device::addBoostTrafficValue(v);
    }
    EXPECT_TRUE(statuses.empty());
    EXPECT_FALSE(Device::networkStatus.has_value());
    Device::addBoostTrafficValue(100);  // the 6th result
    EXPECT_EQ(statuses, (std::vector<std::string>{"ok"}));
    TrafficStats t = Device::getTrafficStats();
    // A value of 100 is stored as 50, and 50 lies below the NETWORK_OK limit of 100.
    EXPECT_EQ(t.pings, (std::vector<double>{50, 50, 50, 50, 50}));
    // A failed probe counts as a slow one through the penalty.
    for (int i = 0; i < 5; ++i) {
        Device::addBoostTrafficValue(0);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"ok", "weak"}));
    // A zero is replaced by the penalty of 900, above the warning limit of 300, so the rating
    // drops to weak while no loss is counted.
    EXPECT_EQ(Device::getTrafficStats().loses, 0);
    EXPECT_EQ(Device::getTrafficStats().pings.size(), 5u);
}

TEST_F(BoosterTest, ProbesRunOneAtATimeOverHttp) {
    Device::startTrafficBooster();
    ASSERT_EQ(http.requests.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test that ignores the changing time value.
    EXPECT_EQ(http.requests[0].url.rfind("http://127.0.0.1:9/ping.txt?time=", 0), 0u);
    // Restarting while a probe is out starts a fresh chain; the old probe no longer counts.
    Device::startTrafficBooster();
    EXPECT_EQ(http.requests.size(), 2u);
    run(10000);
    // One probe a second after each answer, never two chains.
    EXPECT_GE(http.requests.size(), 9u);
    // With a 1000 ms interval, ten seconds allow about nine more probes after the first two. Two
    // parallel chains would send about twenty in total.
    EXPECT_LE(http.requests.size(), 12u);
    EXPECT_EQ(Device::getTrafficStats().status, "ok");
}

TEST_F(BoosterTest, AConfigurationWithoutIntervalStopsTheProbes) {
    Config::setValue("TRAFFIC_BOOSTER_URL", "");
    Device::startTrafficBooster();
    // With an interval but no address the chain keeps waiting without sending anything.
    run(3000);
    // The configuration is emptied (a start-up retry): the chain ends instead of spinning.
    Config::reset();
    run(60000);
    EXPECT_TRUE(http.requests.empty());
    Config::setValue("TRAFFIC_BOOSTER_INTERVAL", 1000);
    Config::setValue("TRAFFIC_BOOSTER_URL", "ping.txt");
    Device::startTrafficBooster();
    // The log was still empty, so this one request proves that a chain that ended can be started
    // again and probes at once.
    EXPECT_EQ(http.requests.size(), 1u);
}

TEST_F(BoosterTest, BuddyPingsRecordTheirRoundTripAndLateAnswersStartNothing) {
    auto buddy = std::make_shared<CountingBuddyPing>();
    BuddyPing::install(buddy);
    const int& pings = buddy->pings;
    Device::startTrafficBooster();
    EXPECT_EQ(pings, 1);
    // An installed buddy connection takes the place of the HTTP probe.
    EXPECT_TRUE(http.requests.empty());
    Device::handleBuddyPing(40);  // first value: dropped
    run(1000);
    EXPECT_EQ(pings, 2);
    run(500);  // no answer in time: recorded as 0
    // The 500 ms time-out records a 0, which the penalty turns into 900.
    EXPECT_EQ(Device::getTrafficStats().pings, (std::vector<double>{900}));
    Device::handleBuddyPing(40);  // too late
    // The late answer neither replaces the recorded time-out nor adds a second value for the same
    // ping.
    EXPECT_EQ(Device::getTrafficStats().pings.size(), 1u);
    run(1000);
    EXPECT_EQ(pings, 3);
    Device::handleBuddyPing(40);
    EXPECT_EQ(Device::getTrafficStats().pings, (std::vector<double>{900, 40}));
    run(5000);
    // Unanswered pings cost 500 ms of time-out plus 1000 ms of interval, so five seconds add about
    // three to the three already sent. A chain started by the late answer would push the count
    // higher.
    EXPECT_LE(pings, 8);
}

TEST_F(BoosterTest, PausedInTheBackground) {
    Device::startTrafficBooster();
    run(100);
    std::size_t before = http.requests.size();
    Device::handleApplicationStatus("desactivate");
    run(5000);
    // Five intervals pass without a probe while the application is in the background.
    EXPECT_EQ(http.requests.size(), before);
    Device::handleApplicationStatus("activate");
    run(2000);
    EXPECT_GT(http.requests.size(), before);
}

TEST_F(BoosterTest, NothingStartsWithoutIntervalOrAddress) {
    Config::setValue("TRAFFIC_BOOSTER_INTERVAL", 0);
    Device::startTrafficBooster();
    run(3000);
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(DeviceTest, NetworkTestAveragesAllButTheFirstSample) {
    Config::setValue("PING_MAX_TRIES", 3);
    // Replies take a 10 ms frame and echo a time 30 ms early: one-way delay (10 + 30) / 2.
    http.handler = [this](const rt::HttpRequest& r) {
        rt::HttpResponse resp;
        resp.status = 200;
        resp.body = rt::Value(std::stod(formValue(r.body, "time")) - 30).toString();
        return resp;
    };
    int done = 0;
    Device::testNetwork([&] { ++done; });
    // Adding 100 makes a wrongly accepted second test visible: the counter would then differ from
    // 1.
    Device::testNetwork([&] { done += 100; });  // ignored while running
    EXPECT_TRUE(Device::isTestingNetwork());
    run(1000);
    EXPECT_EQ(done, 1);
    // Three tries that count, plus the first sample, which is sent but left out of the average.
    EXPECT_EQ(http.requests.size(), 4u);
    EXPECT_EQ(http.requests[0].url, "http://127.0.0.1:9/ping");
    EXPECT_DOUBLE_EQ(Device::networkStats["avg"].toNumber(), 20);
    EXPECT_DOUBLE_EQ(Device::networkStats["stddev"].toNumber(), 0);
}

TEST_F(DeviceTest, NetworkTestWithoutAnySampleReadsZero) {
    Config::setValue("PING_MAX_TRIES", 2);
    http.handler = [](const rt::HttpRequest&) {
        rt::HttpResponse resp;
        resp.errorId = rt::ERROR_CONNECT_FAILED;
        resp.error = "refused";
        return resp;
    };
    int done = 0;
    Device::testNetwork([&] { ++done; });
    run(1000);
    EXPECT_EQ(done, 1);
    // With every probe refused there is nothing to average; the result reads zero and the
    // completion callback still runs.
    EXPECT_EQ(Device::networkStats.toJson(), R"({"avg":0,"stddev":0})");

    // A reply that is no time sends nothing more: the overall time-out ends the test.
    http.handler = [](const rt::HttpRequest&) {
        rt::HttpResponse resp;
        resp.status = 200;
        resp.body = "\"pong\"";
        return resp;
    };
    Device::testNetwork([&] { ++done; });
    run(5000);
    // Still only the completion of the first test: the overall time-out falls between 5000 and
    // 6000 ms after the start.
    EXPECT_EQ(done, 1);
    run(1000);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Device::networkStats.toJson(), R"({"avg":0,"stddev":0})");

    // Without PING_MAX_TRIES a single probe is made and dropped.
    Config::deleteValue("PING_MAX_TRIES");
    http.handler = [](const rt::HttpRequest&) {
        rt::HttpResponse resp;
        resp.status = 200;
        // A valid time, yet the average stays 0 because the only sample is the first one, which is
        // dropped.
        resp.body = "1";
        return resp;
    };
    Device::testNetwork([&] { ++done; });
    run(500);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(Device::networkStats.toJson(), R"({"avg":0,"stddev":0})");
}

}  // namespace
}  // namespace velto
