/*
 * Puts a yes/no question to the player and can remember not to put it again. The constructor only
 * stores the texts and binds the basic parts; onOpening() decides whether to show the question and
 * fills it in. Every answer, the back key's included, passes through answer(), which saves the
 * ticked box before closing.
 */
#include "view/popup/PopupYesNo.h"

#include "classes/popup/PopupContainer.h"
#include "utils/LocalStorage.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupYesNo> PopupYesNo::create(const std::string& message, const std::string& title,
                                               const std::string& yesLabel,
                                               const std::string& noLabel,
                                               std::optional<std::string> dontAskAgainId) {
    return std::shared_ptr<PopupYesNo>(
        new PopupYesNo(message, title, yesLabel, noLabel, std::move(dontAskAgainId)));
}

PopupYesNo::PopupYesNo(std::string message, std::string title, std::string yesLabel,
                       std::string noLabel, std::optional<std::string> dontAskAgainId)
    : BasePopup("mcPopupYesNo"),
      message_(std::move(message)),
      title_(std::move(title)),
      yesLabel_(std::move(yesLabel)),
      noLabel_(std::move(noLabel)),
      daaId_(std::move(dontAskAgainId)) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    btnYes_ = bind<rt::MovieClip>("btnYes");
    btnNo_ = bind<rt::MovieClip>("btnNo");
}

void PopupYesNo::onOpening() {
    registerBackAction([this] { answer(NO); });
    if (daaId_) {
        // The default of false means that the question is asked until the option has been saved.
        if (LocalStorage::getUserOption(optionKey(*daaId_), false).toBoolean()) {
            if (auto* container = PopupContainer::of(*this)) {
                // Marks the showing as canceled in its container and leaves before any text or
                // button is set up.
                container->canceled = true;
            }
            return;
        }
        gotoAndStop("DAA");
        // The box and its label exist on the "DAA" frame only.
        txtMessage_ = bind<rt::TextField>("txtMessage");
        txtMessage_->setHeight(122);
        checkDAA_ = bind<rt::MovieClip>("checkDAA");
        Tools::setAsButton(checkDAA_);
        Tools::setText(bind<rt::TextField>("txtDAA"), std::string("DONT_ASK_AGAIN"));
        checkDAA_->gotoAndStop(FRAME_UNTICKED);
        hookButton(checkDAA_, [this] {
            // The box's frame is its only state; dontAskAgainTicked() reads it back from there.
            checkDAA_->gotoAndStop(checkDAA_->currentFrame() == FRAME_TICKED ? FRAME_UNTICKED
                                                                             : FRAME_TICKED);
        });
    }
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtTitle_->setMouseEnabled(false);
    txtMessage_->setMouseEnabled(false);
    showHtml(txtTitle_, title_);
    showHtml(txtMessage_, message_);
    Tools::setAsButton(btnYes_, yesLabel_);
    Tools::setAsButton(btnNo_, noLabel_);
    hookButton(btnYes_, [this] { answer(YES); });
    hookButton(btnNo_, [this] { answer(NO); });
}

bool PopupYesNo::dontAskAgainTicked() const {
    // Without an id the box is never bound, so the null pointer reads as not ticked.
    return checkDAA_ && checkDAA_->currentFrame() == FRAME_TICKED;
}

void PopupYesNo::answer(const char* value) {
    // The choice is saved whichever answer is given, so a ticked box followed by "no" also
    // silences later showings. The id "quit" would be stored under "daa_quit".
    if (daaId_ && dontAskAgainTicked()) {
        LocalStorage::setUserOption(optionKey(*daaId_), true);
    }
    close({rt::Value(value)});
}

}  // namespace velto
