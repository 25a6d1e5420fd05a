/*
 * Shows an HTML title and message with two ways out, and reports which one was taken. The
 * constructor fills and labels the symbol's children; onOpening connects the two buttons and the
 * back key to a close that carries a bool.
 */
#include "view/popup/PopupOkClose.h"

#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupOkClose> PopupOkClose::create(const std::string& message,
                                                   const std::string& title,
                                                   const std::string& okLabel) {
    return std::shared_ptr<PopupOkClose>(new PopupOkClose(message, title, okLabel));
}

PopupOkClose::PopupOkClose(const std::string& message, const std::string& title,
                           const std::string& okLabel)
    : BasePopup("mcPopupOkClose") {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    btnOK_ = bind<rt::MovieClip>("btnOK");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    txtTitle_->setMouseEnabled(false);
    showHtml(txtTitle_, title);
    txtMessage_->setMouseEnabled(true);
    showHtml(txtMessage_, message);
    Tools::setAsButton(btnOK_, okLabel);
    Tools::setAsButton(btnClose_);
}

void PopupOkClose::onOpening() {
    hookButton(btnOK_, [this] { close({true}); });
    hookButton(btnClose_, [this] { close({false}); });
    // The back key passes an explicit false rather than an empty result, so callers can read the
    // first value after either button or the key.
    registerBackAction([this] { close({false}); });
}

}  // namespace velto
