/*
 * Shows the player's coin count in a text field that starts blank. The whenTexts callback adds the
 * tooltip, subscribes to player updates and then fills the field.
 */
#include "view/HUD/HUDCoins.h"

#include "classes/Player.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDCoins> HUDCoins::create() {
    auto widget = std::shared_ptr<HUDCoins>(new HUDCoins());
    std::weak_ptr<HUDCoins> weak = widget;
    widget->whenTexts([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        Tooltip::addTooltip(self->getChildByName("zone"), "TOOLTIP_COINS");
        self->signals_.emplace_back(Player::updated().add([weak] {
            if (auto s = weak.lock()) {
                s->update();
            }
        }));
        // The first fill is done directly, because an update dispatched before the subscription
        // would not reach this widget.
        self->update();
    });
    return widget;
}

HUDCoins::HUDCoins() : HUDWidget("mcHUDCoins") {
    setName("hud_coins");
    tf_ = bind<rt::TextField>("tf");
    tf_->setText("");
    scaleForMobile();
}

void HUDCoins::update() {
    const auto& me = Player::me();
    // No count before the profile has given one: a default 0 would read as the player's.
    tf_->setText(me && me->infoLoaded ? std::to_string(me->nbCoins) : "");
}

}  // namespace velto
