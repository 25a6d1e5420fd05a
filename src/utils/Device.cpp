/*
 * Detects the platform once, scores the processor with a timed loop and measures the network in
 * two independent ways. The network test sends pings one after another through networkPing until
 * enough are settled or its time-out fires; both ends meet in finishNetworkTest. The traffic
 * booster is a repeating chain: probe sends, addBoostTrafficValue records the answer or the loss,
 * and scheduleNextProbe arms the next round. Both keep timers and counters in one static state and
 * number their tests or probes to tell late answers from current ones. Their limits come from
 * Config, which must be filled before they start.
 */
#include "utils/Device.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/device/DeviceFacts.h"
#include "utils/Config.h"
#include "utils/IBuddyPing.h"
#include "utils/IDeviceIdentity.h"
#include "utils/IHttpCalls.h"
#include "utils/IWatchdog.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Device", [] { Device::reset(); });
}  // namespace

namespace {

struct NetworkTest {
    bool running = false;
    int max = 0;
    int ok = 0;
    int ko = 0;
    std::vector<double> samples;
    std::function<void()> onComplete;
    std::uint32_t timeoutId = 0;
    std::uint32_t nextProbeId = 0;
    // Bumped by every test, so that replies of an ended test are ignored.
    std::uint64_t generation = 0;
};

// counted keeps growing while values holds only the latest five results. A non-zero sfsTimeoutId
// means that a buddy ping is waiting for its answer, and a non-zero probeId that the next probe is
// scheduled but not yet sent.
struct Booster {
    std::vector<double> values;
    bool firstSeen = false;
    int counted = 0;
    std::uint32_t probeId = 0;
    std::uint32_t sfsTimeoutId = 0;
    bool listening = false;
    bool poolCreated = false;
    // One probe outstanding at a time: a probe's answer counts only while its number is the
    // current one, so a late answer can never start a second chain of probes.
    std::uint64_t probe = 0;
};

struct State {
    bool initialised = false;
    NetworkTest test;
    Booster booster;
    std::uint32_t memoryLogId = 0;
};

State& state() {
    static State s;
    return s;
}

rt::Signal<>& networkStatusSignal() {
    static rt::Signal<> s;
    return s;
}

double now() {
    return rt::Clock::current().now();
}

std::string upper(std::string s) {
    for (auto& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Collects each run of digits as one number and treats everything else as a separator: "WIN
// 32,0,1" gives 32, 0 and 1.
std::vector<int> versionNumbers() {
    std::vector<int> out;
    std::string text = rt::DeviceFacts::current().runtimeVersion();
    std::string digits;
    // The added space closes a number that stands at the very end of the text.
    for (char c : text + " ") {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (!digits.empty()) {
            out.push_back(std::atoi(digits.c_str()));
            digits.clear();
        }
    }
    return out;
}

void scheduleNextProbe();
void probe();

void finishNetworkTest() {
    auto& t = state().test;
    if (!t.running) {
        return;
    }
    // The first sample warms the connection up and is dropped; with no sample left the
    // delays read 0, never a division by zero.
    if (!t.samples.empty()) {
        // max and ok shrink with the list so that they keep describing the same pings: six answers
        // out of six become five out of five.
        t.samples.erase(t.samples.begin());
        --t.max;
        --t.ok;
    }
    double avg = 0;
    double stddev = 0;
    if (t.ok > 0 && !t.samples.empty()) {
        double sum = 0;
        for (double s : t.samples) {
            sum += s;
        }
        avg = sum / t.ok;
        double sq = 0;
        for (double s : t.samples) {
            sq += (s - avg) * (s - avg);
        }
        stddev = std::sqrt(sq) / t.ok;
    }
    Device::networkStats = rt::Value::object({{"avg", avg}, {"stddev", stddev}});
    rt::Value counters = rt::Value::object({{"max", t.max}, {"ok", t.ok}, {"ko", t.ko}});
    Log::info("[Device::ping] pingStats => " + counters.toJson() + " networkStats => " +
              Device::networkStats.toJson());
    // The test is closed completely before the callback runs, so the callback may start a new one.
    // Raising the generation makes answers still in flight stale.
    t.running = false;
    ++t.generation;
    auto fn = std::move(t.onComplete);
    // A moved-from function has no specified content, so it is emptied explicitly.
    t.onComplete = nullptr;
    Updater::timer().clearEvent(t.nextProbeId);
    t.nextProbeId = 0;
    Updater::timer().clearEvent(t.timeoutId);
    t.timeoutId = 0;
    if (fn) {
        fn();
    }
}

void networkPing() {
    auto& t = state().test;
    if (!t.running) {
        return;
    }
    t.nextProbeId = 0;
    // Answers and errors both count as attempts, so the test ends after max of them whatever the
    // mix.
    if (t.ok + t.ko >= t.max) {
        finishNetworkTest();
        return;
    }
    // Captured by value, so each answer carries the number of the test that sent it.
    const std::uint64_t generation = t.generation;
    auto onReply = [generation](const rt::Value& reply) {
        auto& tt = state().test;
        if (!tt.running || generation != tt.generation) {
            return;
        }
        if (!reply.isNumber() && !(reply.isString() && !std::isnan(reply.toNumber()))) {
            return;  // not a time: nothing more is sent, the time-out ends the test
        }
        // Half the round trip, provided the server echoes the time it was sent: a reply of 1000
        // read at 1080 gives a delay of 40.
        tt.samples.push_back((now() - reply.toNumber()) / 2);
        ++tt.ok;
        // The next ping is scheduled only once this one is settled, so the pings of a test never
        // overlap and distort each other's times.
        tt.nextProbeId = Updater::timer().addEventFromNow(50, networkPing);
    };
    auto onError = [generation](const std::string& msg, double code) {
        auto& tt = state().test;
        if (!tt.running || generation != tt.generation) {
            return;
        }
        Log::info("[Device::ping]", msg, code);
        ++tt.ko;
        tt.nextProbeId = Updater::timer().addEventFromNow(50, networkPing);
    };
    HttpCalls::get().post(
        "ping", rt::Value::object({{"time", now()}}),
        [onReply](const rt::Value& result, double) { onReply(result); },
        [onError](const std::optional<std::string>& msg, int code) {
            onError(msg.value_or("null"), code);
        });
}

void onPingTimeout() {
    auto& t = state().test;
    t.timeoutId = 0;
    if (!t.running) {
        return;
    }
    Log::info("[Device::onPingTimeout]");
    // Pings without an answer count as lost, even those never sent: max 6 with 2 answers gives ko
    // 4. Once the first sample is dropped, the counters read max 5, ok 1 and ko 4.
    t.ko = t.max - t.ok;
    finishNetworkTest();
}

void onSfsPingTimeout() {
    state().booster.sfsTimeoutId = 0;
    Log::info("[Device::onSFSPingTimeout]");
    // 0 stands for a lost probe; the recording step turns it into the configured penalty.
    Device::addBoostTrafficValue(0);
}

void probe() {
    auto& b = state().booster;
    b.probeId = 0;
    auto url = Config::getStr("TRAFFIC_BOOSTER_URL");
    if (!url || url->empty()) {
        // Without an address nothing is sent, but the chain keeps going, so probing resumes if the
        // setting appears later.
        scheduleNextProbe();
        return;
    }
    // Raised for a buddy ping too, so that an HTTP answer to an earlier probe can no longer count.
    ++b.probe;
    const std::uint64_t number = b.probe;
    // When the buddy connection takes the ping, no HTTP request is made. The chain then continues
    // from handleBuddyPing or from the time-out, whichever comes first.
    if (BuddyPing::get().ping()) {
        Updater::timer().clearEvent(b.sfsTimeoutId);
        b.sfsTimeoutId = Updater::timer().addEventFromNow(Config::getNum("TRAFFIC_BOOSTER_TIMEOUT"),
                                                          onSfsPingTimeout);
        return;
    }
    rt::Value options = rt::Value::object({{"loaderId", "trafficBooster"},
                                           {"timeout", Config::getNum("TRAFFIC_BOOSTER_TIMEOUT")},
                                           {"header", false},
                                           {"debug", false},
                                           {"info", true}});
    HttpCalls::get().get(
        *url, rt::Value::object({{"time", now()}}),
        [number](const rt::Value&, double totalTime) {
            if (number == state().booster.probe) {
                Device::addBoostTrafficValue(totalTime);
            }
        },
        [number](const std::optional<std::string>& msg, int code) {
            if (number != state().booster.probe) {
                return;
            }
            Log::info("[Device::onBoostTrafficError]", msg.value_or("null"), code);
            Device::addBoostTrafficValue(0);
        },
        options);
}

void scheduleNextProbe() {
    auto& b = state().booster;
    // Drops a probe already scheduled, so that two calls in a row still leave a single one
    // waiting.
    Updater::timer().clearEvent(b.probeId);
    b.probeId = 0;
    double interval = Config::getNum("TRAFFIC_BOOSTER_INTERVAL");
    // A configuration emptied by a start-up retry has no interval: probing stops there rather
    // than rescheduling at once forever within one timer update.
    if (interval > 0) {
        b.probeId = Updater::timer().addEventFromNow(interval, probe);
    }
}

}  // namespace

void Device::init() {
    auto& st = state();
    if (st.initialised) {
        return;
    }
    // Set before the work, so a callback that calls init again returns at once.
    st.initialised = true;
    const rt::DeviceFacts& facts = rt::DeviceFacts::current();
    Log::info("[Device::detect]", Tools::decodeCapabilities());
    // The id arrives through a callback, so other code must not count on deviceID being set when
    // init returns.
    DeviceIdentity::get().getDeviceId([](const std::string& id) {
        deviceID = id;
        // The id stands for the player's account: it never goes into the log.
        Log::info("[Device::handleDeviceId]", id.empty() ? "none" : "received");
    });
    language = facts.language();
    locale = facts.locale();
    currency = facts.currency();

    // These values stand unless a branch below replaces them; on Android the version stays
    // "UNDEFINED".
    version = "UNDEFINED";
    type = TYPE_DESKTOP;
    std::string runtime = facts.runtimeVersion();
    // The first three characters choose the platform, in upper or lower case; substr from 0 also
    // accepts a shorter or empty text.
    std::string code = upper(runtime.substr(0, 3));
    std::string os = facts.operatingSystem();
    if (code == "IOS") {
        type = TYPE_MOBILE;
        plateform = PLATEFORM_IOS;
        std::smatch m;
        static const std::regex model("i(Pad|Phone|Pod)[0-9]+,[0-9]+");
        if (std::regex_search(os, m, model)) {
            // On iOS the version is the device family, not a number: "iPad7,3" in the system text
            // gives "PAD".
            version = upper(m[1].str());
        }
    } else if (code == "AND") {
        type = TYPE_MOBILE;
        plateform = PLATEFORM_ANDROID;
    } else if (code == "WIN") {
        plateform = PLATEFORM_PC;
        version = os;
    } else if (code == "MAC") {
        plateform = PLATEFORM_MAC;
        version = os;
    } else {
        plateform = PLATEFORM_OTHER;
    }
    screenDPI = facts.screenDPI();
    // The longer side becomes the width, so the sizes are those of landscape however the device is
    // held: 1080 by 1920 gives a width of 1920.
    screenWidth = std::max(facts.screenResolutionX(), facts.screenResolutionY());
    screenHeight = std::min(facts.screenResolutionX(), facts.screenResolutionY());
    // Depends on type, so it has to follow the platform choice above.
    quality = isMobile() ? QUALITY_LOW : QUALITY_HIGH;
    testCpu();
    DeviceIdentity::get().getDeviceProperties([](const rt::Value& props) {
        deviceProps = props;
        Log::info("[Device::handleGetDeviceProperties]", props.toJson());
    });
}

void Device::checkNetwork() {
    // Cleared first, so that a desktop, a lost connection or missing information reads as neither
    // kind of network.
    isWifiActive = false;
    isMobileDataActive = false;
    if (isDesktop()) {
        return;
    }
    if (auto info = rt::DeviceFacts::current().networkInformation()) {
        isWifiActive = info->connected && info->wifi;
        isMobileDataActive = info->connected && !info->wifi;
    }
    Watchdog::get().setGlobalValue("mobileData", isMobileDataActive);
    Watchdog::get().setGlobalValue("wifi", isWifiActive);
}

std::string Device::getPlayerVersion() {
    std::string out;
    for (int n : versionNumbers()) {
        if (!out.empty()) {
            out += ".";
        }
        out += std::to_string(n);
    }
    return out;
}

bool Device::hasPlayerVersion(int major, std::optional<int> minor, std::optional<int> build,
                              std::optional<int> revision) {
    std::vector<int> have = versionNumbers();
    // Absent parts count as 0 and parts after the fourth are ignored, so the loop can index have
    // freely.
    have.resize(4, 0);
    std::vector<std::optional<int>> want{major, minor, build, revision};
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The first part not asked for ends the comparison as a match, and later parts are not
        // looked at even if given.
        if (!want[i]) {
            return true;
        }
        // The first difference decides: 32.1.0 satisfies 32.0.9, because 1 is above 0 and the
        // third part is never compared.
        if (have[i] != *want[i]) {
            return have[i] > *want[i];
        }
    }
    return true;
}

void Device::testCpu() {
    const double start = now();
    for (int round = 0; round < 3; ++round) {
        // volatile obliges the compiler to carry out every count; otherwise it could remove the
        // loop and the time would be near 0.
        volatile int i = 300000;
        while (i > 0) {
            i = i - 1;
        }
        // A slow device stops after the round that reaches 30 instead of blocking the caller for
        // all three.
        if (now() - start >= 30) {
            break;
        }
    }
    applyCpuScore(now() - start);
}

void Device::applyCpuScore(double rawScore) {
    rt::Value stored = LocalStorage::getGlobalOption("cpuScores", rt::Value::array());
    rt::Array scores;
    // A stored option that is not a list is treated as an empty history.
    if (stored.isArray()) {
        for (const auto& v : stored.asArray()) {
            scores.push_back(v);
        }
    }
    // Leaves at most four old scores, so the list saved below never exceeds five, with the newest
    // last.
    while (scores.size() > 4) {
        scores.erase(scores.begin());
    }
    scores.push_back(rawScore);
    rt::Value list(scores);
    Log::info("[Device::getAverageCpuScore]", "newScore = " + rt::Value(rawScore).toString(),
              "scores = " + list.toString());
    LocalStorage::setGlobalOption("cpuScores", list);
    double sum = 0;
    for (const auto& v : scores) {
        double n = v.toNumber();
        // A stored entry that is not a number adds 0 rather than turning the whole sum into NaN.
        sum += std::isnan(n) ? 0 : n;
    }
    cpuScore = static_cast<int>(std::ceil(sum / static_cast<double>(scores.size() + 1)));
    // The score comes from elapsed time, so lower is faster. A limit belongs to the slower label:
    // 7 is "HIGH", 8 is "MEDIUM".
    cpuScoreLabel = cpuScore < 4    ? "VERY_HIGH"
                    : cpuScore < 8  ? "HIGH"
                    : cpuScore < 16 ? "MEDIUM"
                    : cpuScore < 30 ? "LOW"
                                    : "VERY_LOW";
    std::string line = "[Device::testCpu] TEST COMPLETE score=" + std::to_string(cpuScore) + " (" +
                       cpuScoreLabel + ")";
    if (cpuScore < 30) {
        Log::info(line);
    } else {
        Log::warning(line);
    }
}

void Device::testNetwork(std::function<void()> onComplete) {
    auto& t = state().test;
    // A call during a running test changes nothing, and its callback is not kept.
    if (t.running) {
        return;
    }
    int tries = Config::getInt("PING_MAX_TRIES");
    Log::info("[Device::testNetwork]", tries);
    t.running = true;
    ++t.generation;
    t.onComplete = std::move(onComplete);
    // One ping more than configured makes up for the first sample that is dropped later: 5 tries
    // send up to 6 pings, with a time-out of 15000. A negative setting counts as 0.
    t.max = std::max(tries, 0) + 1;
    t.ok = 0;
    t.ko = 0;
    t.samples.clear();
    t.timeoutId = Updater::timer().addEventFromNow(std::max(tries, 0) * 3000.0, onPingTimeout);
    networkPing();
}

bool Device::isTestingNetwork() {
    return state().test.running;
}

void Device::startTrafficBooster() {
    auto& b = state().booster;
    double interval = Config::getNum("TRAFFIC_BOOSTER_INTERVAL");
    Log::info("[Device::startTrafficBooster]", interval,
              Config::getStr("TRAFFIC_BOOSTER_URL").value_or("null"));
    Updater::timer().clearEvent(b.probeId);
    b.probeId = 0;
    if (!(interval > 0) || !Config::exists("TRAFFIC_BOOSTER_URL")) {
        return;
    }
    if (!b.poolCreated) {
        // The name must match the loaderId that probe passes with its requests. The pool is added
        // once, however often the booster is restarted.
        HttpCalls::get().addDedicatedLoader("trafficBooster", 2);
        b.poolCreated = true;
    }
    b.listening = true;
    // A probe still out from before the restart no longer counts.
    ++b.probe;
    Updater::timer().clearEvent(b.sfsTimeoutId);
    b.sfsTimeoutId = 0;
    probe();
}

TrafficStats Device::getTrafficStats() {
    auto& b = state().booster;
    // Until a result has been counted there is nothing to rate, and the default statistics are
    // returned.
    if (b.counted == 0) {
        return {};
    }
    TrafficStats t = TrafficStats::rate(b.values, Config::getNum("NETWORK_OK"),
                                        Config::getNum("NETWORK_WARNING"));
    t.wifi = isWifiActive;
    t.mobileData = isMobileDataActive;
    return t;
}

void Device::startLogMemory(double periodMs) {
    auto& st = state();
    // A second call replaces the running log interval instead of adding another.
    Updater::timer().clearEvent(st.memoryLogId);
    st.memoryLogId = Updater::timer().addInterval(periodMs, 0, [] {
        double mb = std::round(rt::DeviceFacts::current().memoryBytes() / 1048576);
        Log::info("[Device::logMemory]", rt::Value(mb).toString() + " MB");
    });
}

void Device::handleBuddyPing(double roundTripMs) {
    auto& b = state().booster;
    if (!b.listening || b.sfsTimeoutId == 0) {
        return;  // no buddy ping of ours is waiting: a late answer starts nothing
    }
    // Recording the value also clears sfsTimeoutId, so a repeated answer to the same ping is
    // ignored by the check above.
    addBoostTrafficValue(roundTripMs * Config::getNum("TRAFFIC_BOOSTER_SFS_MULTIPLY"));
}

void Device::handleApplicationStatus(const std::string& status) {
    auto& b = state().booster;
    // Only the wait between two probes can be paused. While a probe is out, probeId is 0 and the
    // status change has no effect.
    if (!b.listening || b.probeId == 0) {
        return;
    }
    if (status == "desactivate") {
        Updater::timer().pauseEvent(b.probeId);
    } else if (status == "activate") {
        Updater::timer().resumeEvent(b.probeId);
    }
}

// Answers, errors and time-outs all meet here, and each call arms the next probe, so a probe must
// be recorded once only or the chain stalls or speeds up.
void Device::addBoostTrafficValue(double value) {
    auto& b = state().booster;
    Updater::timer().clearEvent(b.sfsTimeoutId);
    b.sfsTimeoutId = 0;
    // The first result is discarded, as in the network test, but the chain still goes on.
    if (!b.firstSeen) {
        b.firstSeen = true;
    } else {
        ++b.counted;
        // A round trip of 120 is stored as 60, while 0 or less stores the penalty as it stands,
        // without halving.
        b.values.push_back(value > 0 ? value / 2 : Config::getNum("TRAFFIC_BOOSTER_PENALTY"));
        while (b.values.size() > 5) {
            b.values.erase(b.values.begin());
        }
        // Rated at each fifth counted value, when the window of five has been renewed completely;
        // listeners hear of it only if the status changed.
        if (b.counted % 5 == 0) {
            TrafficStats t = getTrafficStats();
            std::optional<std::string> old = networkStatus;
            networkStatus = t.status;
            if (b.counted % 20 == 0) {
                Log::info("[Device::addBoostTrafficValue]", t.toJson());
            }
            if (old != networkStatus) {
                Log::info(
                    "[Device::addBoostTrafficValue] " + old.value_or("null") + " ==> " + t.status,
                    t.toJson());
                networkStatusSignal().dispatch();
            }
        }
    }
    scheduleNextProbe();
}

rt::Signal<>& Device::onNetworkStatus() {
    return networkStatusSignal();
}

void Device::reset() {
    auto& st = state();
    // The timers go first, because the assignment below forgets their ids and they could then no
    // longer be cancelled.
    Updater::timer().clearEvent(st.test.timeoutId);
    Updater::timer().clearEvent(st.test.nextProbeId);
    Updater::timer().clearEvent(st.booster.probeId);
    Updater::timer().clearEvent(st.booster.sfsTimeoutId);
    Updater::timer().clearEvent(st.memoryLogId);
    // Both numbers carry on past the reset. Starting again at 0 would let an answer from before it
    // match a later test or probe.
    std::uint64_t testGeneration = st.test.generation + 1;
    std::uint64_t probeNumber = st.booster.probe + 1;
    st = State{};
    st.test.generation = testGeneration;
    st.booster.probe = probeNumber;
    networkStatusSignal().removeAll();
    type = TYPE_DESKTOP;
    plateform = PLATEFORM_PC;
    version = "UNDEFINED";
    screenWidth = screenHeight = screenDPI = 0;
    language.reset();
    locale.reset();
    currency.reset();
    quality = QUALITY_HIGH;
    cpuScore = 0;
    cpuScoreLabel.clear();
    deviceID.clear();
    deviceProps = rt::Value::object();
    webBrowser.reset();
    isWifiActive = isMobileDataActive = false;
    networkStats = rt::Value::object();
    networkStatus.reset();
}

}  // namespace velto
