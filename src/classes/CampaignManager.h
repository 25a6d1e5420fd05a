#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classes/CampaignData.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

class IPopup;

// The player's current promotional campaign: fetched from the HTTP service, shown in its popup
// for a placement ("firstHome", "enterHome", "noCredit") by the home popups, with its views and
// its action reported to the server.
class CampaignManager {
  public:
    // Posts campaign/getCampaign; every reply replaces data and dispatches updated.
    static void getCampaign();
    // Opens the campaign popup as "popup_campaign", at once, when the campaign has one.
    static void showPopup(const std::string& placement = "undefined");
    // The popup has opened: the view report.
    static void onView(const std::string& placement);
    // The popup's action: the campaign page in the external browser, and an offer-reward
    // check armed for the return.
    static void onClick(const std::string& placement);

    // None when there is no campaign.
    static const std::optional<CampaignData>& data();
    static rt::Signal<>& updated();

    // Tests: back to a fresh run.
    static void reset();

  private:
    static void onGetCampaignComplete(const rt::Value& reply);
};

}  // namespace velto
