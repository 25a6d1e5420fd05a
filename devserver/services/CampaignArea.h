#pragma once

#include "platform/core/Value.h"

namespace devserver {

class DevServer;

// The promotional campaign ("campaign/getCampaign", "campaign/view") and the saving of
// achievement levels ("QBELL_SVC.unlockAchievements"). There is no campaign until a test
// posts one to CONTROL_PATH: the word "sample" for the built-in one, a JSON object for its
// own, "null" for none again.
class CampaignArea {
  public:
    static constexpr const char* CONTROL_PATH = "/__control/campaign";

    static void install(DevServer& server);
    // The built-in campaign: a popup with an offer, advertised on the out-of-credits popup.
    static rt::Value sample();
};

}  // namespace devserver
