/*
 * Shows the friends tournament button once the player is known and blinks its marker while the
 * player's rank difference is not zero. The loaded friends and the player signal both run
 * update(), which sets the marker and has the header laid out again.
 */
#include "view/HUD/HUDTournament.h"

#include "classes/Player.h"
#include "classes/social/FriendsManager.h"
#include "utils/Log.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDTournament> HUDTournament::create() {
    auto widget = std::shared_ptr<HUDTournament>(new HUDTournament());
    std::weak_ptr<HUDTournament> weak = widget;
    widget->makeButton([] { openPopup(false); });
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_HUD_TOURNAMENT");
        }
    });
    // Held weakly, the widget can go while a callback is still waiting; a late call then does
    // nothing.
    auto update = [weak] {
        if (auto s = weak.lock()) {
            s->update();
        }
    };
    FriendsManager::onFriendsLoaded(update);
    widget->signals_.emplace_back(Player::updated().add(update));
    return widget;
}

HUDTournament::HUDTournament() : HUDWidget("mcHUDTournament") {
    setName("hud_tournament");
    new_ = bind<rt::MovieClip>("_new");
    new_->setVisible(false);
    // Shown with the first player data.
    setVisible(false);
    scaleForMobile();
}

void HUDTournament::update() {
    const auto& me = Player::me();
    if (!me) {
        return;
    }
    setVisible(true);
    if (me->rankDiff != 0) {
        startBlink(new_);
    } else {
        stopBlink(new_);
        // stopBlink() leaves the marker at full alpha without hiding it, so it is hidden here.
        new_->setVisible(false);
    }
    relayoutHeader();
}

void HUDTournament::openPopup(bool start) {
    Log::info("[HUDTournament::openPopup]", start ? "START" : "RANKING");
}

}  // namespace velto
