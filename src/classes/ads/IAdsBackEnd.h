#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The device's advertising network behind the advertising facade (AdsAPI).
class IAdsBackEnd {
  public:
    virtual ~IAdsBackEnd() = default;

    // Starts the network; `ready` runs once it can show ads.
    virtual void init(std::function<void()> ready) = 0;
    virtual void prepareAd(const std::string& placement) = 0;
    virtual void showAd(const std::string& placement) = 0;
    virtual void hideAd() = 0;
    virtual void engagementAction(const std::string& step) = 0;
    virtual void trackEvent(const std::string& name, const std::string& category,
                            const rt::Value& label, double value) = 0;
};

// A device without a network: never ready, so no ad is ever shown.
class NullAdsBackEnd : public IAdsBackEnd {
  public:
    void init(std::function<void()>) override {}
    void prepareAd(const std::string&) override {}
    void showAd(const std::string&) override {}
    void hideAd() override {}
    void engagementAction(const std::string&) override {}
    void trackEvent(const std::string&, const std::string&, const rt::Value&, double) override {}
};

using AdsBackEnd = ServiceSlot<IAdsBackEnd, NullAdsBackEnd>;

}  // namespace velto
