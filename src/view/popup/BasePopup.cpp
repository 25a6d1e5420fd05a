/*
 * Holds what a popup must let go of when it goes away: button listeners, its back-key entry and
 * its scheduled callbacks. onClosing releases the first two, while dispose also ends time_ and
 * does its work only once. The destructor calls dispose, so a popup that was never closed still
 * cleans up.
 */
#include "view/popup/BasePopup.h"

#include "platform/display/MouseEvent.h"
#include "utils/BackKeyStack.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

// Built by whoever opens it, outside the manager: a damaged symbol must not throw into that
// caller, so the manager can refuse the popup instead.
BasePopup::BasePopup(std::string symbol) : rt::SymbolClip(std::move(symbol), OnDamage::STAND_IN) {}

BasePopup::~BasePopup() {
    // Qualified because a destructor never reaches a derived override; derived classes release
    // their own members in their own destructors.
    BasePopup::dispose();
}

void BasePopup::onClosing() {
    unhookButtons();
    removeBackAction();
}

void BasePopup::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    unhookButtons();
    removeBackAction();
    time_.end();
}

void BasePopup::hookButton(const std::shared_ptr<rt::MovieClip>& button,
                           std::function<void()> onClick) {
    // A null button is skipped, so no listener is stored for it.
    if (!button) {
        return;
    }
    buttons_.push_back(button->addEventListener(
        rt::MouseEvent::CLICK, [fn = std::move(onClick)](rt::Event&) { fn(); }, false, 0, this));
}

void BasePopup::unhookButtons() {
    for (auto& c : buttons_) {
        c.disconnect();
    }
    buttons_.clear();
}

void BasePopup::registerBackAction(std::function<void()> action) {
    removeBackAction();
    // The stack entry holds only a weak reference, so it neither keeps the popup alive nor runs
    // the action after its destruction.
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    BackKeyStack::add(
        [weak, action = std::move(action)](const rt::Value&) {
            if (weak.lock()) {
                action();
            }
        },
        true, popupId(), this);
    backRegistered_ = true;
}

void BasePopup::removeBackAction() {
    if (backRegistered_) {
        // The popup's address is the owner key given to add, so other popups' entries stay.
        BackKeyStack::remove(static_cast<const void*>(this));
        backRegistered_ = false;
    }
}

void BasePopup::showHtml(const std::shared_ptr<rt::TextField>& field, const std::string& html) {
    field->setHtmlText(html);
    Tools::autoSizeText(field, false, true);
}

}  // namespace velto
