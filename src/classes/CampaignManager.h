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
// for a placement ("firstHome", "enterHome", "noCredit"), with its views and its action
// reported to the server.
class CampaignManager {
  public:
    // Builds the campaign popup for a placement; the default builds none (the campaign popup
    // comes with the feature popups), so showPopup then opens nothing.
    using PopupFactory = std::function<std::shared_ptr<IPopup>(const std::string& placement)>;
    // Main.openURL: the address (a path goes under SITE_URL), its query pairs, external flag.
    using OpenUrl =
        std::function<void(const std::string& url, const rt::Value& params, bool external)>;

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

    static void setPopupFactory(PopupFactory factory);
    static void setOpenUrl(OpenUrl open);

    // Tests: back to a fresh run.
    static void reset();

  private:
    static void onGetCampaignComplete(const rt::Value& reply);
};

}  // namespace velto
