/*
 * Makes a header button that reports its click to the tracker and then starts a friend invitation,
 * with "hud" as the type to tell where it came from.
 */
#include "view/HUD/HUDFriends.h"

#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "utils/Config.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDFriends> HUDFriends::create() {
    auto widget = std::shared_ptr<HUDFriends>(new HUDFriends());
    widget->makeButton([] {
        TrackerAPI::trackPageview("viral", "clickFriendInvite/HUD");
        InviteParams params;
        params.type = "hud";
        SocialAPI::inviteFriends(params);
    });
    std::weak_ptr<HUDFriends> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_ADD_FRIENDS");
        }
    });
    return widget;
}

HUDFriends::HUDFriends() : HUDWidget("mcHUDFriends") {
    setName("hud_friends");
    // The setting is read once, at construction. When it is off the widget still exists, but
    // hidden.
    setVisible(Config::getBoolean("FB_LOGIN_ENABLED"));
    scaleForMobile();
}

}  // namespace velto
