/*
 * Draws the player's level and an experience gauge whose fill is a frame of the mask clip.
 * create() connects the player signal to update(), which has no effect until the player's info is
 * loaded. The debug click changes the player's data and dispatches that same signal, so the
 * display follows by the same path.
 */
#include "view/HUD/HUDXP.h"

#include <algorithm>
#include <cmath>

#include "classes/Player.h"
#include "platform/display/MouseEvent.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "view/Interface.h"
#include "view/Tooltip.h"
#include "view/game/AnimLevelUp.h"

namespace velto {

std::shared_ptr<HUDXP> HUDXP::create() {
    auto widget = std::shared_ptr<HUDXP>(new HUDXP());
    Tooltip::addTooltip(widget);
    std::weak_ptr<HUDXP> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tools::setText(self->bind<rt::TextField>("txtLevelLabel"), std::string("HUD_XP_LEVEL"));
        }
    });
    widget->signals_.emplace_back(Player::updated().add([weak] {
        if (auto s = weak.lock()) {
            s->update();
        }
    }));
    // A listener of its own rather than makeButton(), whose callback gets no event: the Control
    // and Shift keys are read from it.
    widget->click_ = widget->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK,
        [weak](rt::MouseEvent& e) {
            if (auto s = weak.lock()) {
                s->debugLevelUp(e.ctrlKey, e.shiftKey);
            }
        },
        false, 0, widget.get());
    return widget;
}

HUDXP::HUDXP() : HUDWidget("mcHUDXP") {
    setName("hud_xp");
    txtLevel_ = bind<rt::TextField>("txtLevel");
    clipMask_ = bind<rt::MovieClip>("clipMask");
    setMouseChildren(false);
    // Transparent until the first player data.
    setAlpha(0);
    clipMask_->gotoAndStop(2);
    txtLevel_->setText("");
    scaleForMobile();
}

void HUDXP::update() {
    const auto& me = Player::me();
    // Transparent until the profile has given the player's own level.
    if (!me || !me->infoLoaded) {
        return;
    }
    // Only the alpha changes, not the visibility flag, so no new header layout is needed.
    setAlpha(1);
    Player::XPData data = Player::getXPData(me->xp);
    txtLevel_->setText(std::to_string(me->level));
    auto self = std::static_pointer_cast<rt::DisplayObject>(shared_from_this());
    if (data.xpNext) {
        Tooltip::changeTooltipText(self, "TOOLTIP_HUD_XP",
                                   {rt::Value(*data.xpNext - me->xp), rt::Value(me->level + 1)});
        // Frame 1 is kept for the top level, and a delta of 0 gives frame 2. With 101 frames a
        // delta of 0.5 gives 2 + 50 = 52; a delta of 1 gives 102, which min() brings back to 101.
        // A delta that is not finite counts as 0, since it has no frame.
        double delta = std::isfinite(data.delta) ? std::clamp(data.delta, 0.0, 1.0) : 0;
        int frames = clipMask_->totalFrames();
        clipMask_->gotoAndStop(
            std::min(frames, 2 + static_cast<int>(std::floor((frames - 1) * delta))));
    } else {
        Tooltip::changeTooltipText(self, "TOOLTIP_HUD_XP_MAX");
        clipMask_->gotoAndStop(1);
    }
}

void HUDXP::debugLevelUp(bool ctrl, bool shift) {
    // Debug mode is on until the configuration says otherwise: only the loaded configuration's
    // word opens this gesture, which rewrites the player's level.
    const auto& me = Player::me();
    if (!Config::isReady() || !Config::DEBUG() || !me || (!ctrl && !shift)) {
        return;
    }
    if (shift) {
        if (ctrl) {
            me->level = 1;
            me->xp = 0;
            Player::updated().dispatch();
        }
        // Read after the reset, so that with both keys the threshold is the one for 0 experience;
        // read earlier, it would belong to the old level.
        Player::XPData data = Player::getXPData(me->xp);
        // At the top level there is no next threshold to reach: the experience stays.
        if (data.xpNext) {
            me->xp = static_cast<int>(*data.xpNext);
        }
        me->level += 1;
        Player::updated().dispatch();
    }
    Log::info("[HUDXP::onClicked] level-up animation for level", me->level);
    auto anim = AnimLevelUp::create(me->level);
    if (Interface* ui = Interface::instance()) {
        ui->container_popups()->addChild(anim);
    }
    anim->start();
}

}  // namespace velto
