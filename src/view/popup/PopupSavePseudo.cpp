/*
 * Lets the player type a pseudo, tests it on the device and sends it to the profile, then closes
 * on success or shows the reason for a refusal. OK, Enter and the on-screen keyboard's completion
 * all lead to validate(), which runs check() and then starts the save; either outcome of the call
 * comes back through onReply(). The checking_ flag spans the call and holds off a second one.
 * While the on-screen keyboard serves the field, its opened and closed signals refit the popup.
 */
#include "view/popup/PopupSavePseudo.h"

#include <algorithm>
#include <cctype>

#include "classes/Player.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/Stage.h"
#include "platform/input/Keyboard.h"
#include "utils/Config.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/keyboard/KeyboardManager.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto {

namespace {

// Space kept between the popup and the screen's top or the keyboard's.
constexpr double KEYBOARD_MARGIN = 6;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. An "é" is
// stored as 0xC3 0xA9 and counts as 1, where size() would give 2.
int codePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

}  // namespace

std::shared_ptr<PopupSavePseudo> PopupSavePseudo::create() {
    return std::shared_ptr<PopupSavePseudo>(new PopupSavePseudo());
}

PopupSavePseudo::PopupSavePseudo() : BasePopup("mcPopupSavePseudo") {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtPseudo_ = bind<rt::TextField>("txtPseudo");
    txtError_ = bind<rt::TextField>("txtError");
    btnOK_ = bind<rt::MovieClip>("btnOK");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    const auto& me = Player::me();
    // A missing player and a player with an empty pseudo both get the first-time title.
    bool first = !me || me->pseudo().empty();
    Tools::setHtmlText(txtTitle_,
                       first ? "POPUP_SAVE_PSEUDO_FIRST_TITLE" : "POPUP_SAVE_PSEUDO_TITLE");
    txtError_->setText("");
    Tools::setAsButton(btnOK_, "OK");
    Tools::setAsButton(btnClose_);
    txtPseudo_->setMaxChars(Config::getInt("PSEUDO_MAX_SIZE"));
}

void PopupSavePseudo::onOpening() {
    registerBackAction([this] { close({false}); });
    hookButton(btnClose_, [this] { close({false}); });
    hookButton(btnOK_, [this] { validate(); });
    const auto& me = Player::me();
    std::string current = me ? me->pseudo() : "";
    txtPseudo_->setText(current);
    // With the whole current name selected, the first key typed replaces it.
    txtPseudo_->setSelection(0, static_cast<int>(txtPseudo_->text().size()));
    if (auto* s = stage()) {
        s->setFocus(txtPseudo_);
    }
    enter_ = txtPseudo_->addEventListener(
        rt::KeyboardEvent::KEY_DOWN,
        [this](rt::Event& e) {
            auto& key = static_cast<rt::KeyboardEvent&>(e);
            if (key.keyCode == rt::Keyboard::ENTER || key.keyCode == rt::Keyboard::NUMPAD_ENTER) {
                validate();
            }
        },
        false, 0, this);
    // The on-screen keyboard's Enter completes the field.
    complete_ = txtPseudo_->addEventListener(
        rt::Event::COMPLETE, [this](rt::Event&) { validate(); }, false, 0, this);
    // A refusal speaks of the text it was given: once the player types on, it no longer holds.
    changed_ = txtPseudo_->addEventListener(
        rt::Event::CHANGE,
        [this](rt::Event&) {
            // During a save the field holds the checking message, which typing must not erase.
            if (!checking_) {
                txtError_->setText("");
            }
        },
        false, 0, this);
    KeyboardManager::setup(txtPseudo_, rt::Value::object({{"delay", 0}}));
    keyboardOpened_ = VKeyboard::opened().add([this] { fitAboveKeyboard(); });
    keyboardClosed_ = VKeyboard::closed().add([this] { fitAboveKeyboard(); });
}

void PopupSavePseudo::fitAboveKeyboard() {
    // Scale and position go back to rest first, so that repeated calls never add up and the early
    // returns below leave the popup in its normal place.
    setScale(1);
    setY(0);
    auto* st = stage();
    if (!st || !parent() || !VKeyboard::isActive() || VKeyboard::target() != txtPseudo_) {
        return;
    }
    double top = KEYBOARD_MARGIN;
    // The free band on a stage 800 high with a keyboard of 300 runs from 6 to 494, which leaves
    // 488 for the popup.
    double bottom = st->stageHeight() - VKeyboard::height() - KEYBOARD_MARGIN;
    rt::Rect r = getBounds(st);
    if (r.y >= top && r.y + r.height <= bottom) {
        return;
    }
    // Capped at 1, so the popup shrinks but never grows: a height of 610 in a band of 488 gives
    // 0.8.
    double scale = std::min(1.0, (bottom - top) / r.height);
    setScale(scale);
    // Scaling changed the bounds, so they are measured again before centring.
    r = getBounds(st);
    // The move is in the parent's units, which may be scaled on the stage.
    rt::Point origin = parent()->localToGlobal({0, 0});
    // Mapping two points one unit apart and subtracting cancels the parent's offset and leaves
    // only its vertical scale.
    rt::Point unit = parent()->localToGlobal({0, 1});
    double stagePerUnit = unit.y - origin.y;
    if (stagePerUnit > 0) {
        // Y is 0 here, so the shift is also the new position. With a band from 6 to 494 and bounds
        // at y 300, height 288, the shift is 6 + 100 - 300 = -194 on the stage, or -97 in a parent
        // scaled by 2.
        setY((top + (bottom - top - r.height) / 2 - r.y) / stagePerUnit);
    }
}

std::string PopupSavePseudo::check(const std::string& pseudo, int& argument) {
    int minSize = Config::getInt("PSEUDO_MIN_SIZE");
    std::string folded = Tools::noAccent(pseudo);
    // Length is counted on the text as typed, while the characters are tested on the folded copy,
    // so an accented letter that folds to plain ASCII is accepted.
    if (codePoints(pseudo) < minSize) {
        argument = minSize;
        return "PSEUDO_TOO_SHORT";
    }
    bool onlySpaces = true;
    for (unsigned char c : folded) {
        bool allowed = std::isalnum(c) || c == '_' || c == '-' || std::isspace(c);
        // Any byte still outside ASCII after folding is refused, whatever the locale makes
        // isalnum() answer.
        if (c >= 0x80 || !allowed) {
            return "PSEUDO_BAD_CHARS";
        }
        onlySpaces = onlySpaces && std::isspace(c);
    }
    // A pseudo of white space alone names nobody; it is refused as too short.
    if (onlySpaces) {
        argument = minSize;
        return "PSEUDO_TOO_SHORT";
    }
    return "";
}

void PopupSavePseudo::validate() {
    // One key press may reach this method through both KEY_DOWN and COMPLETE; once a save is under
    // way, further calls do nothing.
    if (checking_) {
        return;
    }
    txtError_->setText("");
    std::string pseudo = txtPseudo_->text();
    int argument = 0;
    std::string refusal = check(pseudo, argument);
    if (!refusal.empty()) {
        showError(refusal == "PSEUDO_TOO_SHORT" ? Texts::get(refusal, argument)
                                                : Texts::get(refusal));
        return;
    }
    enableOk(false);
    txtError_->setTextColor(CHECKING_COLOR);
    txtError_->setText(Texts::get("CHECKING_PSEUDO"));
    // Set before the call goes out, so that onReply() clears it even if the answer comes at once.
    checking_ = true;
    // The reply may arrive after the popup is gone. The callbacks hold it weakly and touch `this`
    // only if the lock succeeds.
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    Player::me()->savePseudo(
        pseudo,
        [weak, this](const rt::Value& reply) {
            if (weak.lock()) {
                onReply(reply);
            }
        },
        // A failed call is answered like a refusal, so that the entry never stays checking.
        [weak, this](const rt::Value&) {
            if (weak.lock()) {
                onReply(rt::Value::object({{"result", false}, {"error", "MSG_ERROR_DEFAULT"}}));
            }
        });
}

void PopupSavePseudo::onReply(const rt::Value& reply) {
    checking_ = false;
    // On success the popup closes with OK still disabled; only a refusal enables it again for
    // another try.
    if (reply["result"].toBoolean()) {
        close({true});
        return;
    }
    enableOk(true);
    std::string error = reply["error"].toString();
    // The reply's error is used as a text id, with the default message when it is empty.
    showError(Texts::get(error.empty() ? "MSG_ERROR_DEFAULT" : error));
}

void PopupSavePseudo::enableOk(bool enabled) {
    btnOK_->gotoAndStop(enabled ? "OUT" : "DOWN");
    Tools::setButtonLabel(btnOK_, "OK");
    btnOK_->setMouseEnabled(enabled);
    btnOK_->setMouseChildren(enabled);
}

void PopupSavePseudo::showError(const std::string& text) {
    txtError_->setTextColor(ERROR_COLOR);
    txtError_->setText(text);
    Tools::autoSizeText(txtError_);
}

void PopupSavePseudo::onClosing() {
    BasePopup::onClosing();
    enter_.disconnect();
    complete_.disconnect();
    changed_.disconnect();
    keyboardOpened_ = rt::ScopedConnection();
    keyboardClosed_ = rt::ScopedConnection();
}

void PopupSavePseudo::onClosed() {
    // Undoes the setup() made in onOpening(), once the popup has closed.
    KeyboardManager::stop(txtPseudo_);
    KeyboardManager::remove(txtPseudo_);
}

}  // namespace velto
