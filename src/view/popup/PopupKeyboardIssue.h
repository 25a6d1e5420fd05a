#pragma once

#include <memory>

#include "view/popup/PopupYesNo.h"

namespace velto {

// Offers to switch text input to the application's own on-screen keyboard, with a
// don't-ask-again box, and follows the answer with a tip. Gives "yes" or "no" (the back key
// "no"), or nothing once the player asked not to be asked again.
class PopupKeyboardIssue : public PopupYesNo {
  public:
    static constexpr const char* ID = "popup_keyboard_issue";
    static constexpr const char* DAA_ID = "keyboard_issue";
    static constexpr const char* TIP_ID = "popup_keyboard_tip";
    static constexpr double TIP_DELAY_MS = 300;

    static std::shared_ptr<PopupKeyboardIssue> create();

    void onOpened() override;

  private:
    PopupKeyboardIssue();
    void onAnswer(const std::string& answer);

    rt::Connection answered_;
};

}  // namespace velto
