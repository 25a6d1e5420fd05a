/*
 * Gives the header widgets their click, deferred text work, layout requests and blinking marker.
 * Connections and timed work live in members that dispose() ends, so they stop with the widget.
 * Blinking is a chain of tweens: startBlink() begins it, blinkStep() renews it and stopBlink()
 * breaks it.
 */
#include "view/HUD/HUDWidget.h"

#include "platform/display/MouseEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"

namespace velto {

HUDWidget::HUDWidget(std::string symbol) : rt::SymbolClip(std::move(symbol)) {}

HUDWidget::~HUDWidget() {
    dispose();
}

void HUDWidget::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    click_.disconnect();
    signals_.clear();
    time_.end();
}

void HUDWidget::setShown(bool shown) {
    if (shown == visible()) {
        return;
    }
    setVisible(shown);
    relayoutHeader();
}

void HUDWidget::relayoutHeader() {
    if (auto* ui = Interface::instance()) {
        ui->updateHeader();
    }
}

void HUDWidget::whenTexts(std::function<void()> fn) {
    if (Texts::isLoaded()) {
        fn();
    } else {
        signals_.emplace_back(Texts::onLoaded().addOnce(std::move(fn), this));
    }
}

void HUDWidget::makeButton(std::function<void()> onClick) {
    // Needs a shared pointer that already owns the widget, so create() functions call this and
    // constructors cannot.
    auto self = std::static_pointer_cast<rt::MovieClip>(shared_from_this());
    Tools::setAsButton(self);
    click_ = addEventListener(
        rt::MouseEvent::CLICK, [fn = std::move(onClick)](rt::Event&) { fn(); }, false, 0, this);
}

void HUDWidget::scaleForMobile() {
    if (Device::isMobile()) {
        setScale(1.2);
    }
}

void HUDWidget::startBlink(const std::shared_ptr<rt::MovieClip>& marker) {
    marker->setVisible(true);
    // A second chain would compete with the first for the same alpha.
    if (blinking_) {
        return;
    }
    blinking_ = true;
    marker->setAlpha(1);
    blinkStep(marker, 0.5);
}

// Fades to 0.5, then to 1, then to 0.5 again, each tween starting the next until the flag falls or
// the widget is gone.
void HUDWidget::blinkStep(const std::shared_ptr<rt::MovieClip>& marker, double alpha) {
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    rt::Tweener::to(marker, 1, rt::prop::ALPHA, alpha)
        .ease(&rt::Easing::easeInOutQuad)
        .onComplete([weak, this, marker, alpha] {
            if (weak.lock() && blinking_) {
                blinkStep(marker, alpha < 1 ? 1 : 0.5);
            }
        });
}

void HUDWidget::stopBlink(const std::shared_ptr<rt::MovieClip>& marker) {
    // The flag falls first, so a completion that still runs starts no new tween.
    blinking_ = false;
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(marker.get()));
    marker->setAlpha(1);
}

}  // namespace velto
