#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/TrafficStats.h"

namespace velto {

// What the application runs on, and how good its network is.
class Device {
  public:
    static constexpr const char* TYPE_DESKTOP = "DESKTOP";
    static constexpr const char* TYPE_MOBILE = "MOBILE";
    static constexpr const char* PLATEFORM_IOS = "IOS";
    static constexpr const char* PLATEFORM_ANDROID = "ANDROID";
    static constexpr const char* PLATEFORM_PC = "PC";
    static constexpr const char* PLATEFORM_MAC = "MAC";
    static constexpr const char* PLATEFORM_OTHER = "OTHER";
    static constexpr int QUALITY_LOW = 0;
    static constexpr int QUALITY_MEDIUM = 1;
    static constexpr int QUALITY_HIGH = 2;

    // Detection, once per run.
    static void init();
    static bool isMobile() { return type == TYPE_MOBILE; }
    static bool isDesktop() { return type == TYPE_DESKTOP; }
    static void checkNetwork();
    static std::string getPlayerVersion();
    static bool hasPlayerVersion(int major, std::optional<int> minor = {},
                                 std::optional<int> build = {}, std::optional<int> revision = {});
    static void testCpu();
    // Steps of the processor test after the timing: history, score, label.
    static void applyCpuScore(double rawScore);
    static void testNetwork(std::function<void()> onComplete = {});
    static bool isTestingNetwork();
    static void startTrafficBooster();
    static TrafficStats getTrafficStats();
    static void startLogMemory(double periodMs = 10000);

    // Where the application forwards the buddy connection's ping results (round trip in ms)
    // and its status changes ("activate", "desactivate").
    static void handleBuddyPing(double roundTripMs);
    static void handleApplicationStatus(const std::string& status);
    // Records one probe result as the booster does (exposed for the application's tests too).
    static void addBoostTrafficValue(double value);

    static rt::Signal<>& onNetworkStatus();
    // Back to the state before `init` (tests).
    static void reset();

    static inline std::string type = TYPE_DESKTOP;
    static inline std::string plateform = PLATEFORM_PC;
    static inline std::string version = "UNDEFINED";
    static inline double screenWidth = 0;
    static inline double screenHeight = 0;
    static inline double screenDPI = 0;
    static inline std::optional<std::string> language;
    static inline std::optional<std::string> locale;
    static inline std::optional<std::string> currency;
    static inline int quality = QUALITY_HIGH;
    static inline int cpuScore = 0;
    static inline std::string cpuScoreLabel;
    static inline std::string deviceID;
    static inline rt::Value deviceProps = rt::Value::object();
    static inline std::optional<std::string> webBrowser;
    static inline bool isWifiActive = false;
    static inline bool isMobileDataActive = false;
    // {avg, stddev} of the network test's one-way delays; empty before a test.
    static inline rt::Value networkStats = rt::Value::object();
    static inline std::optional<std::string> networkStatus;
};

}  // namespace velto
