/*
 * Asks for a confirmation whose wording depends on the kind, and reports the page view and the
 * answer to the tracker. Play closes with YES, while the close button and the back key share
 * cancel(), which closes with NO.
 */
#include "view/popup/PopupStartPrivateGame.h"

#include "classes/tracker/TrackerAPI.h"
#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupStartPrivateGame> PopupStartPrivateGame::create(const std::string& kind) {
    return std::shared_ptr<PopupStartPrivateGame>(new PopupStartPrivateGame(kind));
}

PopupStartPrivateGame::PopupStartPrivateGame(std::string kind)
    : BasePopup("mcPopupStartPrivateGame"), kind_(std::move(kind)) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    btnPlay_ = bind<rt::MovieClip>("btnPlay");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    txtTitle_->setMouseEnabled(false);
    txtMessage_->setMouseEnabled(false);
    // The kind is part of the text ids, so "START" reads POPUP_PRIVATE_GAME_START_TITLE. It is not
    // checked here: a new kind needs its own title and message texts.
    Tools::setHtmlText(txtTitle_, "POPUP_PRIVATE_GAME_" + kind_ + "_TITLE", false, true);
    Tools::setHtmlText(txtMessage_, "POPUP_PRIVATE_GAME_" + kind_ + "_MESSAGE", false, true);
    Tools::setAsButton(btnPlay_, "POPUP_START_PRIVATE_GAME_PLAY_LABEL");
    Tools::setAsButton(btnClose_, "CLOSE");
    TrackerAPI::trackPageview("play", "startPrivateGame/" + kind_);
}

void PopupStartPrivateGame::onOpening() {
    registerBackAction([this] { cancel(); });
    hookButton(btnPlay_, [this] {
        // Both answers are tracked under the same event name and differ only in the last value,
        // "play" or "cancel".
        TrackerAPI::trackEvent("play", "startPrivateGame", rt::Value("play"));
        close({rt::Value(YES)});
    });
    hookButton(btnClose_, [this] { cancel(); });
}

void PopupStartPrivateGame::cancel() {
    Log::info("[PopupStartPrivateGame::cancel]", kind_);
    TrackerAPI::trackEvent("play", "startPrivateGame", rt::Value("cancel"));
    close({rt::Value(NO)});
}

}  // namespace velto
