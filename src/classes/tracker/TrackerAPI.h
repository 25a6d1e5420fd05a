#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The analytics facade every screen calls, over the device's extension (TrackerBackEnd); calls
// made before the shell sets it up are queued and replayed when it is.
class TrackerAPI {
  public:
    static constexpr std::size_t BATCH_SIZE = 5;
    static constexpr double FLUSH_DELAY = 3000;
    // Calls kept while no back end is installed; the oldest go first beyond this.
    static constexpr std::size_t MAX_QUEUED = 500;

    // Turns the facade on (a second call changes nothing), then initialises.
    static void setup();
    static void trackPageview(const std::string& category = "", const std::string& page = "",
                              double time = 0);
    static void trackEvent(const std::string& category = "info",
                           const std::string& action = "trace",
                           const rt::Value& label = rt::Value::null(),
                           double value = std::numeric_limits<double>::quiet_NaN(),
                           double time = 0);
    // Posts the pending batch now.
    static void flushEvents();
    static std::optional<std::string> getReferrer();
    // Null before set-up.
    static rt::Value getIdentifiers();
    static std::optional<std::string> getCampaignData();
    static void trackPlayer();

    // [page, category] after a page view, [action, category, label, value] after an event.
    static rt::Signal<const rt::Array&>& onEventTracked();
    // deviceId, refid, userId, fuid, nbGames: copied into every record when it is made.
    static rt::Value& customParams();
    static bool isInitialized();
    static std::size_t queuedCalls();
    static std::size_t pendingRecords();

    // Tests: off, nothing queued, and the back end's default back.
    static void reset();

  private:
    static void init();
    static void record(rt::Value trackerEvent);
};

}  // namespace velto
