/*
 * Turns the campaign reply into a CampaignData, with null or missing texts read as empty. A reply
 * object without a popup object still makes a campaign, just one that has nothing to open.
 */
#include "classes/CampaignData.h"

namespace velto {

namespace {

std::string text(const rt::Value& v) {
    return v.isNullish() ? std::string() : v.toString();
}

}  // namespace

std::optional<CampaignData> CampaignData::fromJson(const rt::Value& reply) {
    if (!reply.isObject()) {
        return std::nullopt;
    }
    CampaignData d;
    d.id = reply["id"];
    d.url = text(reply["url"]);
    const rt::Value& popup = reply["popup"];
    if (popup.isObject()) {
        Popup p;
        p.title = text(popup["title"]);
        p.instructions = text(popup["instructions"]);
        // An empty offer counts as none: "" leaves the field unset, so no highlighted box is
        // shown.
        if (!popup["offer"].isNullish() && text(popup["offer"]) != "") {
            p.offer = text(popup["offer"]);
        }
        p.button = text(popup["button"]);
        p.picture = text(popup["picture"]);
        d.popup = std::move(p);
    }
    d.placements.noCredit = reply["placements"]["noCredit"].toBoolean();
    d.macaron.label = text(reply["macaron"]["label"]);
    return d;
}

}  // namespace velto
