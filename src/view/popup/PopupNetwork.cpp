/*
 * Polls the traffic statistics and turns them into a signal level that picks the meter's frame,
 * the one visible button and the message. The first refresh runs in create, later ones from an
 * interval on the popup's own time_, which also drives the blinking and is ended in onClosing. The
 * good and fair buttons close with a result; the third cannot be pressed.
 */
#include "view/popup/PopupNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<PopupNetwork> PopupNetwork::create() {
    auto popup = std::shared_ptr<PopupNetwork>(new PopupNetwork());
    popup->refresh();
    // The repeat count 0 means no end. The raw pointer keeps the timer from owning the popup, so
    // the callback relies on time_ ending with it.
    Updater::timer().addInterval(
        REFRESH_MS, 0, [raw = popup.get()] { raw->refresh(); }, {}, popup->time_);
    return popup;
}

PopupNetwork::PopupNetwork() : BasePopup("mcPopupNetwork") {
    signal_ = bind<rt::MovieClip>("signal");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    btnOk_ = bind<rt::MovieClip>("btnOk");
    btnWarning_ = bind<rt::MovieClip>("btnWarning");
    btnKo_ = bind<rt::MovieClip>("btnKo");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    Tools::setText(bind<rt::TextField>("txtTitle"), std::string("POPUP_NETWORK_TITLE"));
    for (const auto& button : {btnOk_, btnWarning_, btnKo_}) {
        Tools::setAsButton(button, "PLAY");
        button->setVisible(false);
    }
    btnKo_->setMouseEnabled(false);
    btnKo_->setMouseChildren(false);
    Tools::setAsButton(btnClose_);
    signal_->gotoAndStop(1);
}

void PopupNetwork::onOpening() {
    registerBackAction([this] { close(); });
    hookButton(btnOk_, [this] { close({"ok"}); });
    hookButton(btnWarning_, [this] { close({"warning"}); });
    hookButton(btnClose_, [this] { close(); });
}

void PopupNetwork::onClosing() {
    BasePopup::onClosing();
    // A closing popup neither refreshes nor blinks.
    time_.end();
}

int PopupNetwork::levelOf(double health, const std::string& status, int frames) {
    if (status == "not connected") {
        return 1;
    }
    // The rating has two decimals; the nudge keeps 0.6 x 5 from landing just under 3.
    int level = 2 + static_cast<int>(std::floor(5 * health + 1e-9));
    // The inner max keeps the upper bound from falling below 1, which std::clamp requires.
    return std::clamp(level, 1, std::max(frames, 1));
}

void PopupNetwork::refresh() {
    TrafficStats stats = Device::getTrafficStats();
    int level = levelOf(stats.health, stats.status, signal_->totalFrames());
    signal_->gotoAndStop(level);
    if (level >= LEVEL_GOOD) {
        show(btnOk_, "POPUP_NETWORK_MESSAGE_OK");
        blink(false);
    } else if (level == LEVEL_FAIR) {
        show(btnWarning_, "POPUP_NETWORK_MESSAGE_WARNING");
        blink(false);
    } else {
        show(btnKo_, "POPUP_NETWORK_MESSAGE_KO");
        blink(true);
    }
}

void PopupNetwork::show(const std::shared_ptr<rt::MovieClip>& button, const char* messageId) {
    for (const auto& b : {btnOk_, btnWarning_, btnKo_}) {
        b->setVisible(b == button);
    }
    Tools::setText(txtMessage_, std::string(messageId), false, true);
}

void PopupNetwork::blink(bool on) {
    // Refresh calls this on every tick; without the early return a running fade would be restarted
    // each time.
    if (on == blinking_) {
        return;
    }
    blinking_ = on;
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(signal_.get()));
    if (on) {
        fade(BLINK_ALPHA);
    } else {
        // The killed fade may have stopped part-way, so full opacity is restored by hand.
        signal_->setAlpha(1);
    }
}

void PopupNetwork::fade(double alpha) {
    rt::Tweener::to(time_, signal_, BLINK_S, rt::prop::ALPHA, alpha)
        .ease(&rt::Easing::linear)
        .onComplete([this, alpha] {
            // Each finished leg starts the opposite one, 0.2 then 1, so a full blink takes two
            // legs of 0.5 s.
            if (blinking_) {
                fade(alpha < 1 ? 1 : BLINK_ALPHA);
            }
        });
}

}  // namespace velto
