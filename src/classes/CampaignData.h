#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The current promotional campaign, as campaign/getCampaign answers it.
struct CampaignData {
    // The popup's content; HTML texts.
    struct Popup {
        std::string title;
        std::string instructions;
        // Shown in a highlighted box only when set.
        std::optional<std::string> offer;
        std::string button;
        // Fitted into 340 x 260.
        std::string picture;
    };
    // Where the campaign is advertised besides the home page.
    struct Placements {
        bool noCredit = false;
    };
    struct Macaron {
        std::string label;
    };

    // Sent back as campaignId with each view.
    rt::Value id;
    // An absolute address beginning with "http", or a path under SITE_URL.
    std::string url;
    // Without it the campaign has no popup.
    std::optional<Popup> popup;
    Placements placements;
    Macaron macaron;

    // None unless the reply is an object.
    static std::optional<CampaignData> fromJson(const rt::Value& reply);
};

}  // namespace velto
