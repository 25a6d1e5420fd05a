/*
 * Turns an error code into a text id and shows that text with a title and a close button. The
 * constructor fills the fields and may hide the button for a while; onOpening then connects the
 * button and the back key, both of which close with an empty result. BasePopup drops those hooks
 * on closing.
 */
#include "view/popup/PopupError.h"

#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<PopupError> PopupError::create(const std::string& errorCode,
                                               std::optional<std::string> titleId,
                                               const std::string& buttonLabel,
                                               double buttonDelayMs) {
    return std::shared_ptr<PopupError>(
        new PopupError(errorCode, std::move(titleId), buttonLabel, buttonDelayMs));
}

// For "LOAD_PLAYLISTS_ERROR" it tries "MSG_ERROR_LOAD_PLAYLISTS_ERROR" first, then the bare code.
// An empty code is never looked up as a bare id.
std::string PopupError::messageId(const std::string& errorCode) {
    std::string own = "MSG_ERROR_" + errorCode;
    if (Texts::exists(own)) {
        return own;
    }
    if (!errorCode.empty() && Texts::exists(errorCode)) {
        return errorCode;
    }
    return "MSG_ERROR_DEFAULT";
}

PopupError::PopupError(const std::string& errorCode, std::optional<std::string> titleId,
                       const std::string& buttonLabel, double buttonDelayMs)
    : BasePopup("mcPopupError") {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    txtDebug_ = bind<rt::TextField>("txtDebug");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    txtTitle_->setMouseEnabled(false);
    txtMessage_->setMouseEnabled(false);

    std::string title = titleId.value_or("ERROR");
    // An empty title is written directly, not looked up as a text id.
    if (title.empty()) {
        txtTitle_->setText("");
    } else {
        Tools::setText(txtTitle_, title, false, true);
    }
    Tools::setHtmlText(txtMessage_, messageId(errorCode), false, true);

    if (Config::DEBUG()) {
        // The code may come from a server: shown as plain text, never as markup.
        txtDebug_->setText("DEBUG ID : " + errorCode);
        txtDebug_->setVisible(true);
    } else {
        txtDebug_->setVisible(false);
    }
    Log::info("[PopupError::PopupError]", txtTitle_->text(), txtMessage_->text());

    Tools::setAsButton(btnClose_, buttonLabel);
    // With zero or a negative delay the button is visible from the start.
    if (buttonDelayMs > 0) {
        btnClose_->setVisible(false);
        // The callback holds the button weakly, so a pending delay does not keep it alive;
        // registering with time_ also lets dispose cancel the wait.
        std::weak_ptr<rt::MovieClip> button = btnClose_;
        Updater::timer().addEventFromNow(
            buttonDelayMs,
            [button] {
                if (auto b = button.lock()) {
                    b->setVisible(true);
                }
            },
            time_);
    }
}

void PopupError::onOpening() {
    hookButton(btnClose_, [this] { close(); });
    // Also while the button waits for its delay: the back key closes at once.
    registerBackAction([this] { close(); });
}

}  // namespace velto
