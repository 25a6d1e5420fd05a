/*
 * Builds one key from its text and reports presses of it to the keyboard. Creation takes two
 * steps: the constructor sets the look and width, then install() adds the mouse listeners, which
 * need a shared owner to exist. A press changes the look and passes the text on, while release and
 * roll-out only restore the look. The board ends a key's life through dispose(), which drops the
 * listeners and detaches it.
 */
#include "utils/keyboard/VKey.h"

#include "platform/display/MouseEvent.h"
#include "platform/text/TextField.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto {

bool VKey::isSpecial(const std::string& k) {
    return k == "#CAP" || k == "#BACK" || k == "#123" || k == "#ABC" || k == "#ENTER" ||
           k == "#SPACE";
}

double VKey::factorOf(const std::string& k) {
    if (k == "#ENTER") {
        return 2;
    }
    if (k == "#SPACE") {
        return 4;
    }
    return isSpecial(k) ? 1.5 : 1;
}

VKey::VKey(std::string keyText) : SymbolClip("mcVKey"), char_(std::move(keyText)) {
    bg_ = bind<rt::MovieClip>("bg");
    icon_ = bind<rt::MovieClip>("icon");
    bool special = isSpecial(char_);
    // "HL" also marks a character key: onPress() tests for it before raising and enlarging the
    // icon.
    downLabel_ = special ? "DOWN" : "HL";
    bg_->gotoAndStop("UP");
    setMouseChildren(false);
    if (special) {
        icon_->gotoAndStop(char_);
    } else {
        icon_->gotoAndStop(1);
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(icon_->getChildByName("tf"))) {
            tf->setText(char_);
        }
    }
    double factor = factorOf(char_);
    // Only the background is stretched, so the icon keeps its proportions. "#SPACE" has factor 4
    // and is 188 wide.
    bg_->setScaleX(factor);
    w_ = UNIT * factor;
}

VKey::~VKey() {
    for (auto& h : handlers_) {
        h.disconnect();
    }
}

std::shared_ptr<VKey> VKey::create(const std::string& keyText) {
    auto key = std::shared_ptr<VKey>(new VKey(keyText));
    key->install();
    return key;
}

void VKey::install() {
    // The listeners hold the key weakly, since a strong reference stored in its own listeners
    // would keep it alive for good.
    std::weak_ptr<VKey> weak = std::static_pointer_cast<VKey>(shared_from_this());
    handlers_.push_back(addEventListener(rt::MouseEvent::MOUSE_DOWN, [weak](rt::Event&) {
        if (auto k = weak.lock()) {
            k->onPress();
        }
    }));
    auto release = [weak](rt::Event&) {
        if (auto k = weak.lock()) {
            k->onRelease();
        }
    };
    handlers_.push_back(addEventListener(rt::MouseEvent::MOUSE_UP, release));
    // The pointer may leave the key before the button is let go, and the key would then stay
    // enlarged without this.
    handlers_.push_back(addEventListener(rt::MouseEvent::ROLL_OUT, release));
}

void VKey::onPress() {
    bg_->gotoAndStop(downLabel_);
    if (downLabel_ == "HL") {
        icon_->setY(-42);
        icon_->setScale(2);
    }
    // The handler may rebuild the board and dispose this key: keep it alive meanwhile.
    auto self = shared_from_this();
    VKeyboard::onKeyPressed(char_);
}

void VKey::onRelease() {
    bg_->gotoAndStop("UP");
    icon_->setY(0);
    icon_->setScale(1);
}

void VKey::dispose() {
    for (auto& h : handlers_) {
        h.disconnect();
    }
    handlers_.clear();
    if (auto* p = parent()) {
        p->removeChild(this);
    }
}

}  // namespace velto
