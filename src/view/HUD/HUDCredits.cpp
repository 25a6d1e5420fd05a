#include "view/HUD/HUDCredits.h"

#include <cmath>

#include "classes/Player.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDCredits> HUDCredits::create() {
    auto widget = std::shared_ptr<HUDCredits>(new HUDCredits());
    std::weak_ptr<HUDCredits> weak = widget;
    widget->whenTexts([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        Tooltip::addTooltip(self);
        self->signals_.emplace_back(Player::updated().add([weak] {
            if (auto s = weak.lock()) {
                s->update();
            }
        }));
        self->update();
    });
    return widget;
}

HUDCredits::HUDCredits() : HUDWidget("mcHUDCredits") {
    setName("hud_credits");
    tf_ = bind<rt::TextField>("tf");
    countDown_ = bind<rt::MovieClip>("countDown");
    tfH_ = bind<rt::TextField>("countDown.tfH");
    tfM_ = bind<rt::TextField>("countDown.tfM");
    tfS_ = bind<rt::TextField>("countDown.tfS");
    setMouseChildren(false);
    tf_->setText("");
    countDown_->setVisible(false);
    scaleForMobile();
}

double HUDCredits::secondsLeft() const {
    const auto& me = Player::me();
    if (!me || me->dtNextToken <= 0) {
        return 0;
    }
    return (me->dtNextToken - Updater::totalTime()) / 1000;
}

void HUDCredits::update() {
    const auto& me = Player::me();
    // No count before the profile has given one: a default 0 would read as the player's.
    bool known = me && me->infoLoaded;
    tf_->setText(known ? std::to_string(me->nbTokens) : "");
    EventTimer& timer = Updater::timer();
    countdownTime_.end();
    tick();
    if (!known || me->dtNextToken <= 0 || !countdownOn_) {
        // Switched off while it showed: the count takes the middle again.
        countDown_->setVisible(false);
        tf_->setY(COUNT_Y);
        return;
    }
    double seconds = secondsLeft();
    if (seconds <= 0) {
        return;
    }
    countDown_->setVisible(true);
    tf_->setY(COUNT_Y_WITH_COUNTDOWN);
    auto whole = static_cast<std::int32_t>(std::floor(seconds));
    if (whole >= 1) {
        timer.addInterval(
            1000, whole, [this] { tick(); }, [this] { onCountDownComplete(); }, countdownTime_);
    } else {
        // A repeat count of 0 would tick for ever: the last fraction of a second ends in one
        // completion when the token is due, so that the tokens are refreshed once.
        timer.addEventFromNow(
            seconds * 1000, [this] { onCountDownComplete(); }, countdownTime_);
    }
}

void HUDCredits::tick() {
    // The count sits in the middle of the widget unless the countdown shows below it.
    tf_->setY(countDown_->visible() ? COUNT_Y_WITH_COUNTDOWN : COUNT_Y);
    if (!Player::me() || !countDown_) {
        return;
    }
    auto self = std::static_pointer_cast<rt::DisplayObject>(shared_from_this());
    double seconds = secondsLeft();
    if (seconds <= 0) {
        countDown_->setVisible(false);
        tf_->setY(COUNT_Y);
        Tooltip::changeTooltipText(self, "TOOLTIP_HUD_CREDITS_FULL");
        return;
    }
    Tools::Countdown c = Tools::computeCountdown(seconds);
    tfH_->setText(c.sH);
    tfM_->setText(c.sM);
    tfS_->setText(c.sS);
    Tooltip::changeTooltipText(self, "TOOLTIP_HUD_CREDITS_COUNTDOWN",
                               {rt::Value(1), rt::Value(shownCountdown())});
}

std::string HUDCredits::shownCountdown() const {
    return tfH_->text() + ":" + tfM_->text() + ":" + tfS_->text();
}

void HUDCredits::onCountDownComplete() {
    Log::info("[HUDCredits::onCountDownComplete]", Updater::totalTime());
    countDown_->setVisible(false);
    tf_->setY(COUNT_Y);
    tick();
    if (const auto& me = Player::me()) {
        me->refreshTokens();
    }
}

void HUDCredits::showCountdown() {
    countdownOn_ = true;
    update();
}

void HUDCredits::hideCountdown() {
    countdownOn_ = false;
    update();
}

}  // namespace velto
