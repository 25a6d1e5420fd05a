/*
 * Supplies the callbacks through which the way into a game reaches popups, navigation, the spinner
 * and the game-server connection. One table lives for the whole run: it is filled with defaults on
 * first use, handed out by reference so that single entries can be replaced, and overwritten as a
 * whole on reset. A default either forwards to a shared popup or static service, or stands in by
 * logging, answering at once or doing nothing.
 */
#include "classes/GameModeHooks.h"

#include "Main.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

GameModeHooks defaults() {
    GameModeHooks h;
    h.currentPage = [] { return Navigation::currentPageName(); };
    h.liveGameRunning = [] { return LiveGame::instance() != nullptr; };
    h.playSound = [](const std::string&) {};
    h.showPlaylists = [] { Log::warning("[GameMode] no play chooser installed"); };
    // The completion callback is dropped uncalled, so a caller gets no answer from this default,
    // not even an empty one.
    h.showJoinPrivateGame = [](const std::optional<std::string>&, bool, bool,
                               std::function<void(std::optional<GameData>)>) {
        Log::warning("[GameMode] no join-by-code popup installed");
    };
    h.showFriendsCenter = [] { Log::warning("[GameMode] no friends centre installed"); };
    h.showAllPlaylists = [](bool) { Log::warning("[GameMode] no playlist list installed"); };
    h.showUnlockPlaylist = [](const std::string&, bool) {
        Log::warning("[GameMode] no unlock dialog installed");
    };
    h.showNoCredit = [](const std::string& origin, std::function<void()> closed) {
        Log::warning("[GameMode] no credit popup installed, origin ", origin);
        // Running the callback at once lets a flow that waits for the popup go on; an empty
        // std::function is skipped because calling it would throw.
        if (closed) {
            closed();
        }
    };
    // Until the meter exists the player is taken to have pressed Play on a good signal.
    h.showNetwork = [](GameModeHooks::Answer done) { done("ok"); };
    // Until the nickname entry exists the player goes on with the pseudo the server holds.
    h.showSavePseudo = [](std::function<void(bool)> done) { done(true); };
    h.showError = [](const std::string& code, const std::string& title, const std::string& button,
                     const std::string& popupId) {
        PopupManager::show(PopupError::create(code, title.empty() ? "ERROR" : title,
                                              button.empty() ? "CLOSE" : button),
                           popupId);
    };
    h.showMessage = [](const std::string& textId) {
        PopupManager::show(PopupMessage::create(Texts::get(textId)));
    };
    h.askYesNo = [](const std::string& messageId, const std::string& titleId,
                    const std::string& yesId, const std::string& noId, const std::string& popupId,
                    GameModeHooks::Answer done) {
        // NO is the fallback for the first result value. The callback is captured by copy because
        // the answer can come after this call has returned.
        PopupManager::show(
            PopupYesNo::create(Texts::get(messageId), Texts::get(titleId), yesId, noId), popupId,
            [done](const PopupResult& r) { done(r.get(0, PopupYesNo::NO).toString()); });
    };
    h.closeAllPopups = [] { PopupManager::closeAll(); };
    h.wait = [](const std::string& textId) { Interface::wait(textId); };
    h.stopWait = [] { Interface::stopWait(); };
    h.sendFlashLogs = [](const std::string& type) {
        // Without a Main instance the report is dropped.
        if (auto* main = Main::instance()) {
            main->sendFlashLogs(type);
        }
    };
    h.mobileSimulatorActive = [] { return false; };
    h.clientVersion = [] { return std::string(Main::VERSION); };
    h.navigate = [](const std::string& page, const GameData& gameData) {
        Navigation::go(page, PageData{gameData.toValue(), nullptr});
    };
    h.join = [](GameData& g) { SFSGame::join(g); };
    h.createPrivate = [](GameData& g) { SFSGame::createPrivate(g); };
    h.joinPrivate = [](const GameData& g) { SFSGame::joinPrivate(g); };
    h.disconnect = [] { SFSGame::disconnect(); };
    return h;
}

}  // namespace

GameModeHooks& GameModeHooks::current() {
    // Built on the first call, so start-up code can install its own entries without depending on
    // the order of static initialisation.
    static GameModeHooks hooks = defaults();
    return hooks;
}

void GameModeHooks::reset() {
    // Assigns into the same object, so references already obtained stay valid while every
    // installed entry is replaced.
    current() = defaults();
}

}  // namespace velto
