/*
 * Shows a title and a message as HTML above one optional button. The constructor fills the fields
 * and settles whether the button is visible; onOpening then reads that visibility to decide
 * whether the popup can be dismissed by the player.
 */
#include "view/popup/PopupMessage.h"

#include "utils/Config.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupMessage> PopupMessage::create(const std::string& message,
                                                   const std::string& title,
                                                   const std::string& buttonLabel) {
    return std::shared_ptr<PopupMessage>(
        new PopupMessage("mcPopupMessage", message, title, buttonLabel, true));
}

PopupMessage::PopupMessage(const std::string& symbol, const std::string& message,
                           const std::string& title, const std::string& buttonLabel,
                           bool allowNoButton)
    : BasePopup(symbol) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    btnClose_ = bind<rt::MovieClip>("btnClose");

    txtTitle_->setMouseEnabled(false);
    showHtml(txtTitle_, title);
    // Links in the message may be followed; in debug mode it can be selected too.
    txtMessage_->setMouseEnabled(true);
    txtMessage_->setSelectable(Config::DEBUG());
    showHtml(txtMessage_, message);

    // With allowNoButton false, the text "NO_BUTTON" would be an ordinary label and the button
    // would stay.
    if (allowNoButton && buttonLabel == NO_BUTTON) {
        btnClose_->setVisible(false);
    } else {
        Tools::setAsButton(btnClose_, buttonLabel);
    }
}

void PopupMessage::onOpening() {
    // Returning here also skips the back action, so a hidden button leaves neither way out.
    if (!btnClose_->visible()) {
        return;
    }
    hookButton(btnClose_, [this] { close(); });
    registerBackAction([this] { close(); });
}

}  // namespace velto
