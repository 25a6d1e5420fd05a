#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The advertising facade: interstitials at named placements for players whose profile allows
// them. The base class is also the do-nothing back end.
class AdsAPI {
  public:
    virtual ~AdsAPI() = default;

    // Installs the back end, replacing any, then init.
    static void setup(std::shared_ptr<AdsAPI> backEnd);
    static void init();
    static bool isAvailable();
    static void prepareAd(const std::string& placement);
    static void showAd(const std::string& placement);
    static void hideAd();
    static void engagementAction(const std::string& step);
    static void trackEvent(const std::string& name, const std::string& category,
                           const rt::Value& label, double value);

    // Per-user options "offers_ads", "offers_offerwall", "offers_videos" (false by default).
    static bool adsEnabled();
    static void setAdsEnabled(bool on);
    static bool offerwallEnabled();
    static void setOfferwallEnabled(bool on);
    static bool videosEnabled();
    static void setVideosEnabled(bool on);

    // The device's advertising id as the network reports it; none when unknown or limited.
    static std::optional<std::string> adIdentifier;
    // An offer-reward check is wanted at the next chance (set when a campaign page is opened).
    static bool checkRewardsScheduled;
    static bool isInitialised();

    // Tests: no back end.
    static void reset();

  protected:
    virtual void _init() {}
    virtual void _prepareAd(const std::string&) {}
    virtual void _showAd(const std::string&) {}
    virtual void _hideAd() {}
    virtual void _engagementAction(const std::string&) {}
    virtual void _trackEvent(const std::string&, const std::string&, const rt::Value&, double) {}
    // A back end calls this when its start-up is done.
    static void onInitializedHandler();
};

}  // namespace velto
