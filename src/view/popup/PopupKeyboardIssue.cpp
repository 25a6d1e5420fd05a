/*
 * Asks a yes/no question about the keyboard and acts on the answer when the closed signal delivers
 * the result. Yes switches the keyboard manager to its virtual mode and schedules one tip; another
 * answer with the box ticked schedules a different tip, and without the tick it is only tracked.
 */
#include "view/popup/PopupKeyboardIssue.h"

#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/popup/PopupMessage.h"

namespace velto {

namespace {

void showTip(bool switched) {
    std::string message = switched ? "POPUP_KEYBOARD_TIP_MESSAGE_OK" : "POPUP_KEYBOARD_TIP_MESSAGE";
    std::string title = switched ? "POPUP_KEYBOARD_TIP_TITLE_OK" : "POPUP_KEYBOARD_TIP_TITLE";
    PopupManager::show(PopupMessage::create(Texts::get(message), Texts::get(title), "OK"),
                       PopupKeyboardIssue::TIP_ID);
}

}  // namespace

std::shared_ptr<PopupKeyboardIssue> PopupKeyboardIssue::create() {
    return std::shared_ptr<PopupKeyboardIssue>(new PopupKeyboardIssue());
}

PopupKeyboardIssue::PopupKeyboardIssue()
    : PopupYesNo(Texts::get("POPUP_KEYBOARD_ISSUE_MESSAGE"),
                 Texts::get("POPUP_KEYBOARD_ISSUE_TITLE"), "POPUP_KEYBOARD_ISSUE_YES",
                 "POPUP_KEYBOARD_ISSUE_NO", std::string(DAA_ID)) {
    answered_ = closed()->add(
        [this](const PopupResult& result) {
            // A close without a value is no answer: it is neither tracked nor followed by a tip,
            // and get(0) is read only past this test.
            if (!result.empty()) {
                onAnswer(result.get(0).toString());
            }
        },
        this);
}

void PopupKeyboardIssue::onOpened() {
    TrackerAPI::trackPageview("err", "keyboardIssue");
}

void PopupKeyboardIssue::onAnswer(const std::string& answer) {
    bool ticked = dontAskAgainTicked();
    int frame = ticked ? FRAME_TICKED : FRAME_UNTICKED;
    TrackerAPI::trackEvent("err", "keyboardIssue", answer, frame);
    if (answer == YES) {
        KeyboardManager::switchMode(std::string(KeyboardManager::MODE_VIRTUAL));
        // The callback captures nothing, so the tip does not depend on this popup still existing
        // when the delay ends.
        Updater::timer().addEventFromNow(TIP_DELAY_MS, [] { showTip(true); });
    } else if (ticked) {
        Updater::timer().addEventFromNow(TIP_DELAY_MS, [] { showTip(false); });
    }
}

}  // namespace velto
