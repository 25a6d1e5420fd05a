#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The advertising facade: interstitials at named placements for players whose profile allows
// them, through the device's network (AdsBackEnd).
class AdsAPI {
  public:
    // Turns the facade on, then init.
    static void setup();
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

    // Tests: off, and the back end's default back.
    static void reset();
};

}  // namespace velto
