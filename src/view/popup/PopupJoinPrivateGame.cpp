/*
 * Takes a private game code, has the server check it and closes with the game's data, or with null
 * when dismissed. The OK button, the Enter key, the keyboard's completion and a code given at
 * creation all lead to check, which sends the request; onReply or fail takes over from there.
 * checking_ keeps a second request from starting while one is pending, and open_ makes late
 * answers harmless after closing. A failure gives the field back for another try, while a success
 * either finishes at once or waits for the play button.
 */
#include "view/popup/PopupJoinPrivateGame.h"

#include <cctype>

#include "classes/GameMode.h"
#include "classes/Player.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/input/Keyboard.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/IShellInfo.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"

namespace velto {

std::shared_ptr<PopupJoinPrivateGame> PopupJoinPrivateGame::create(
    const std::optional<std::string>& code, bool skipConfirm) {
    return std::shared_ptr<PopupJoinPrivateGame>(new PopupJoinPrivateGame(code, skipConfirm));
}

PopupJoinPrivateGame::PopupJoinPrivateGame(std::optional<std::string> code, bool skipConfirm)
    : BasePopup("mcPopupJoinPrivateGame"), code_(std::move(code)), skipConfirm_(skipConfirm) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtCodeLabel_ = bind<rt::TextField>("txtCodeLabel");
    txtTip_ = bind<rt::TextField>("txtTip");
    txtCode_ = bind<rt::TextField>("txtCode");
    bgCode_ = bind<rt::DisplayObject>("bgCode");
    btnOk_ = bind<rt::MovieClip>("btnOk");
    btnPlay_ = bind<rt::MovieClip>("btnPlay");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    clipCreate_ = bind<rt::MovieClip>("clipCreate");

    Tools::setHtmlText(txtTitle_, std::string("POPUP_JOIN_PRIVATE_GAME_TITLE"), false, true);
    Tools::setText(txtCodeLabel_, std::string("POPUP_JOIN_PRIVATE_GAME_CODE_LABEL"));
    txtTip_->setText("");
    // The tip is for someone who has to type a code; with a code given, it stays empty until the
    // check starts.
    if (!code_) {
        Tools::setHtmlText(txtTip_, std::string("POPUP_JOIN_PRIVATE_GAME_TIP"), false, true);
    }
    int maxSize = Config::getInt("GAME_CODE_MAX_SIZE");
    // A setting that is zero or negative is passed on as 0.
    txtCode_->setMaxChars(maxSize > 0 ? maxSize : 0);
    txtCode_->setText(code_.value_or(""));
    Tools::setAsButton(btnOk_, "POPUP_JOIN_PRIVATE_GAME_CHECK");
    Tools::setAsButton(btnPlay_, "PLAY");
    btnPlay_->setVisible(false);
    Tools::setAsButton(btnClose_);
    clipCreate_->setButtonMode(true);
    clipCreate_->setMouseChildren(false);
    Tools::setHtmlText(clipCreate_->findChild<rt::TextField>("txtLabel"),
                       std::string("POPUP_JOIN_PRIVATE_GAME_NO_CODE_LABEL"));
    const auto& me = Player::me();
    // The player may be null; then the link is the one without a free game.
    bool free = me && me->nbPrivateGameTokens > 0;
    Tools::setHtmlText(clipCreate_->findChild<rt::TextField>("txtLink"),
                       std::string(free ? "POPUP_JOIN_PRIVATE_GAME_NO_CODE_LINK_FREE"
                                        : "POPUP_JOIN_PRIVATE_GAME_NO_CODE_LINK"));
    KeyboardManager::setup(txtCode_, rt::Value::object({{"delay", 0}}));
    // The keyboard's completion of the field, in any keyboard mode, checks the code.
    complete_ = txtCode_->addEventListener(
        rt::Event::COMPLETE, [this](rt::Event&) { check(); }, false, 0, this);
    enter_ = txtCode_->addEventListener(
        rt::KeyboardEvent::KEY_DOWN,
        [this](rt::Event& e) {
            auto& key = static_cast<rt::KeyboardEvent&>(e);
            if (key.keyCode == rt::Keyboard::ENTER || key.keyCode == rt::Keyboard::NUMPAD_ENTER) {
                check();
            }
        },
        false, 0, this);
    TrackerAPI::trackPageview("play", "joinPrivateGame");
}

void PopupJoinPrivateGame::onOpening() {
    // Set before check can run below, because replies and failure messages are dropped while open_
    // is false.
    open_ = true;
    registerBackAction([this] { finish({rt::Value::null()}); });
    hookButton(btnClose_, [this] { finish({rt::Value::null()}); });
    hookButton(btnOk_, [this] { check(); });
    hookButton(btnPlay_, [this] {
        // Only a successful reply fills gameData_, so before that a click does nothing.
        if (gameData_) {
            TrackerAPI::trackEvent("play", "joinPrivateGame", "play");
            finish({gameData_->toValue()});
        }
    });
    hookButton(clipCreate_, [] { GameMode::createPrivateGame(); });
    // A given code is checked without a click. The field is placed at its checking position
    // directly, so the slide in check has no distance to cover.
    if (code_) {
        txtCode_->setX(CHECKING_X);
        bgCode_->setX(CHECKING_X);
        check();
    }
    if (auto* s = stage()) {
        s->setFocus(txtCode_);
    }
}

// Works on UTF-8 bytes: ASCII through toupper, and two-byte letters led by 0xC3 by lowering the
// second byte. "é" is C3 A9, and A9 - 20 = 89 gives C3 89, "É". Other bytes pass unchanged, among
// them "ÿ" (C3 BF), whose capital is not in this block. The length never changes.
std::string PopupJoinPrivateGame::upperCase(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // Latin-1 small letters (U+00E0 to U+00FE, but the division sign) have their
            // capitals 0x20 below.
            auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) {
                out[i + 1] = static_cast<char>(next - 0x20);
            }
            // Skips the second byte, which was handled together with its lead byte.
            ++i;
        }
    }
    return out;
}

// Tests the text with accents removed, so "É" counts as "E". Small letters are refused, which is
// why check converts to capitals first. Whitespace, "_" and "#" are allowed, and an empty text
// passes.
bool PopupJoinPrivateGame::validChars(const std::string& text) {
    for (unsigned char c : Tools::noAccent(text)) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
                  std::isspace(c);
        if (!ok) {
            return false;
        }
    }
    return true;
}

void PopupJoinPrivateGame::check() {
    // Enter and the keyboard's completion may both fire for one entry; the second finds checking_
    // set and is ignored. An empty field is no attempt and shows no error.
    if (checking_ || txtCode_->text().empty()) {
        return;
    }
    std::string text = upperCase(txtCode_->text());
    // The field shows the capitals that are actually sent.
    txtCode_->setText(text);
    if (!validChars(text)) {
        fail("BAD_CHARS", 0);
        return;
    }
    // Only a debug mode that the loaded configuration turned on opens the shortcut.
    if (Config::isReady() && Config::DEBUG() && text.front() == '#') {
        finish({GameData::forDebugName(text).toValue()});
        return;
    }
    // From here until the reply, the field ignores the mouse and the OK button is hidden;
    // showFailure restores both.
    checking_ = true;
    txtCode_->setMouseEnabled(false);
    Tools::setHtmlText(txtTip_, std::string("POPUP_JOIN_PRIVATE_GAME_CHECKING"), false, true);
    btnOk_->setVisible(false);
    slideCode(CHECKING_X);
    TrackerAPI::trackEvent("play", "tryPrivateCode", text);
    // The reply may come after the popup is gone. The weak reference is tested before open_, since
    // reading a member through this is only valid while the object lives.
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    CallManager::httpPost(
        std::string("getPrivateGame"), rt::Value::object({{"nsid", text}}),
        [weak, this](const rt::Value& reply) {
            if (weak.lock() && open_) {
                onReply(reply);
            }
        },
        [weak, this](const CallError& error) {
            if (weak.lock() && open_) {
                fail(error.msg.value_or(""), error.code);
            }
        });
}

void PopupJoinPrivateGame::onReply(const rt::Value& reply) {
    checking_ = false;
    // A reply counts as success only if it is an object with a non-empty string nsId; anything
    // else takes the failure path.
    if (!reply.isObject() || !reply["nsId"].isString() || reply["nsId"].size() == 0) {
        fail("MSG_ERROR_DEFAULT", 0);
        return;
    }
    gameData_ = GameData::forPrivateCode(std::string(reply["nsId"].asString()), reply["sfsId"],
                                         ShellInfo::get().version());
    // Only a code supplied at creation without skipConfirm asks for confirmation, showing the
    // playlist and the play button. A typed code, or one with skipConfirm, goes straight to the
    // result.
    if (code_ && !skipConfirm_) {
        // The playlist's label comes from the server: it reaches the tip as text, not markup.
        Tools::setText(txtTip_, std::string("POPUP_JOIN_PRIVATE_GAME_OK"), false, true,
                       reply["playlistLbl"].toString());
        btnPlay_->setVisible(true);
        clipCreate_->setVisible(false);
        txtCode_->setTextColor(VALID_COLOR);
        TrackerAPI::trackEvent("play", "joinPrivateGame", "validated");
        return;
    }
    TrackerAPI::trackEvent("play", "joinPrivateGame", "play");
    finish({gameData_->toValue()});
}

// Ends the check now but shows the message later: after UNKNOWN_DELAY_MS for "UNKNOWN_NSID", on
// the next frame for the rest. The callback tests open_ again because the popup may close in
// between, and time_ cancels it on dispose.
void PopupJoinPrivateGame::fail(const std::string& message, int code) {
    checking_ = false;
    TrackerAPI::trackEvent("play", "joinPrivateGame", "error", code);
    auto announce = [this, message] {
        if (open_) {
            showFailure(message);
        }
    };
    if (message == "UNKNOWN_NSID") {
        Updater::timer().addEventFromNow(UNKNOWN_DELAY_MS, announce, time_);
    } else {
        Updater::timer().addEventNextFrame(announce, time_);
    }
}

void PopupJoinPrivateGame::showFailure(const std::string& message) {
    // The message completes a text id: "BAD_CHARS" becomes "POPUP_JOIN_PRIVATE_GAME_BAD_CHARS".
    Tools::setText(txtTip_, "POPUP_JOIN_PRIVATE_GAME_" + message, false, true);
    txtCode_->setMouseEnabled(true);
    slideCode(CODE_X);
    btnOk_->setVisible(true);
}

void PopupJoinPrivateGame::slideCode(double x) {
    // The field and its background move to the same x in the same time, so they stay together. The
    // tweens belong to time_ and end with the popup.
    for (const rt::DisplayObjectPtr& child : {rt::DisplayObjectPtr(txtCode_), bgCode_}) {
        rt::Tweener::to(time_, child, SLIDE_S, rt::prop::X, x);
    }
}

void PopupJoinPrivateGame::finish(const PopupResult& result) {
    close(result);
}

void PopupJoinPrivateGame::onClosing() {
    BasePopup::onClosing();
    // From now on a pending reply or a delayed failure is ignored.
    open_ = false;
}

// The field's own listeners and its keyboard are released here, once closed; the buttons and the
// back key were already dropped in onClosing.
void PopupJoinPrivateGame::onClosed() {
    enter_.disconnect();
    complete_.disconnect();
    KeyboardManager::stop(txtCode_);
    KeyboardManager::remove(txtCode_);
}

}  // namespace velto
