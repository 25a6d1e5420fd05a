#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The device's analytics extension behind the analytics facade (TrackerAPI); the facade posts
// its own records to the service whatever the back end does.
class ITrackerBackEnd {
  public:
    virtual ~ITrackerBackEnd() = default;

    virtual void init() = 0;
    virtual void trackPageview(const std::string& category, const std::string& page,
                               double time) = 0;
    virtual void trackEvent(const std::string& category, const std::string& action,
                            const rt::Value& label, double value, double time) = 0;
    virtual std::optional<std::string> getCampaignData() = 0;
    virtual std::optional<std::string> getReferrer() = 0;
    virtual void trackPlayer() = 0;
    // Null when the extension has none.
    virtual rt::Value getIdentifiers() = 0;
};

// A device without the extension: no campaign, referrer or identifiers.
class NullTrackerBackEnd : public ITrackerBackEnd {
  public:
    void init() override {}
    void trackPageview(const std::string&, const std::string&, double) override {}
    void trackEvent(const std::string&, const std::string&, const rt::Value&, double,
                    double) override {}
    std::optional<std::string> getCampaignData() override { return std::nullopt; }
    std::optional<std::string> getReferrer() override { return std::nullopt; }
    void trackPlayer() override {}
    rt::Value getIdentifiers() override { return rt::Value::null(); }
};

using TrackerBackEnd = ServiceSlot<ITrackerBackEnd, NullTrackerBackEnd>;

}  // namespace velto
