#include "view/HUD/HUDXP.h"

#include <algorithm>
#include <cmath>

#include "classes/Player.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"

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
    if (!me) {
        return;
    }
    setAlpha(1);
    Player::XPData data = Player::getXPData(me->xp);
    txtLevel_->setText(std::to_string(me->level));
    auto self = std::static_pointer_cast<rt::DisplayObject>(shared_from_this());
    if (data.xpNext) {
        Tooltip::changeTooltipText(self, "TOOLTIP_HUD_XP",
                                   {rt::Value(*data.xpNext - me->xp), rt::Value(me->level + 1)});
        double delta = std::isfinite(data.delta) ? std::clamp(data.delta, 0.0, 1.0) : 0;
        int frames = clipMask_->totalFrames();
        clipMask_->gotoAndStop(
            std::min(frames, 2 + static_cast<int>(std::floor((frames - 1) * delta))));
    } else {
        Tooltip::changeTooltipText(self, "TOOLTIP_HUD_XP_MAX");
        clipMask_->gotoAndStop(1);
    }
}

}  // namespace velto
