/*
 * Shows a link in a popup and puts it on the clipboard when the copy button is clicked. The
 * constructor fills the texts and keeps the link in url_, which serves both the display and the
 * copy; onOpening() then connects the buttons and the back key.
 */
#include "view/popup/PopupShareLink.h"

#include "platform/input/Clipboard.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupShareLink> PopupShareLink::create(const std::string& messageId,
                                                       const std::string& url) {
    return std::shared_ptr<PopupShareLink>(new PopupShareLink(messageId, url));
}

PopupShareLink::PopupShareLink(const std::string& messageId, std::string url)
    : BasePopup("mcPopupShareLink"), url_(std::move(url)) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    txtLink_ = bind<rt::TextField>("txtLink");
    btnCopy_ = bind<rt::MovieClip>("btnCopy");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    txtTitle_->setMouseEnabled(false);
    txtMessage_->setMouseEnabled(false);
    Tools::setHtmlText(txtTitle_, std::string("POPUP_SHARE_LINK_TITLE"));
    // The caller chooses the opening message by its text id; a copy later replaces it with the
    // confirmation.
    Tools::setHtmlText(txtMessage_, messageId, false, true);
    // The link is shown as it is, never read as markup.
    txtLink_->setText(url_);
    Tools::verticalCenterText(txtLink_);
    Tools::setAsButton(btnCopy_, "POPUP_SHARE_LINK_COPY_LABEL");
    Tools::setAsButton(btnClose_, "CLOSE");
}

void PopupShareLink::onOpening() {
    registerBackAction([this] { close(); });
    hookButton(btnCopy_, [this] {
        rt::Clipboard::setText(url_);
        Tools::setHtmlText(txtMessage_, std::string("POPUP_SHARE_LINK_COPY_OK"), false, true);
    });
    hookButton(btnClose_, [this] { close(); });
}

}  // namespace velto
