#pragma once

#include <functional>
#include <optional>
#include <string>

#include "classes/GameData.h"

namespace velto {

// What the way into a game asks of the popups, the shell and the game-server connection. The
// application fills them at start-up; `reset` installs the defaults: the generic error,
// message and yes/no popups, the busy spinner, the error report, the pages and SFSGame. The
// feature popups have stand-ins until they exist: the choosers, the no-credit popup and the
// unlock dialog show nothing, the network meter answers "ok" and the nickname entry answers
// saved, so that a game can still be reached.
struct GameModeHooks {
    using Answer = std::function<void(const std::string& answer)>;

    // Navigation.currentPage.pageName; "" when none.
    std::function<std::string()> currentPage;
    // LiveGame.instance is set.
    std::function<bool()> liveGameRunning;
    std::function<void(const std::string& sound)> playSound;

    // PopupPlaylists, queued as "popup_gamemodes".
    std::function<void()> showPlaylists;
    // PopupJoinPrivateGame(code, skipConfirm) as "popup_join_private_game", queued or shown at
    // once; `done` receives the private game's request, or none.
    std::function<void(const std::optional<std::string>& code, bool skipConfirm, bool queued,
                       std::function<void(std::optional<GameData>)> done)>
        showJoinPrivateGame;
    // PopupFriendsCenter() as "popup_private_game".
    std::function<void()> showFriendsCenter;
    // PopupAllPlaylists(isPrivate): "popup_gamemodes" in private mode, else "popup_all_playlists".
    std::function<void(bool isPrivate)> showAllPlaylists;
    // PopupUnlockPlaylist(playlistId, isPrivate) as "popup_unlock_playlist".
    std::function<void(const std::string& playlistId, bool isPrivate)> showUnlockPlaylist;
    // PopupNoCredit(origin) as "no_credits"; `closed` runs when it closes.
    std::function<void(const std::string& origin, std::function<void()> closed)> showNoCredit;
    // PopupNetwork as "popup_network"; "ok", "warning" or "" (closed).
    std::function<void(Answer done)> showNetwork;
    // PopupSavePseudo() as "popup_save_pseudo"; true when the pseudo was saved.
    std::function<void(std::function<void(bool saved)> done)> showSavePseudo;

    // PopupError(code, title, button) shown at once under a popup id ("" leaves it unnamed).
    std::function<void(const std::string& code, const std::string& title, const std::string& button,
                       const std::string& popupId)>
        showError;
    // PopupMessage of a text id.
    std::function<void(const std::string& textId)> showMessage;
    // PopupYesNo of text ids under a popup id; `done` receives "yes", or anything else.
    std::function<void(const std::string& messageId, const std::string& titleId,
                       const std::string& yesId, const std::string& noId,
                       const std::string& popupId, Answer done)>
        askYesNo;
    // PopupManager.closeAll.
    std::function<void()> closeAllPopups;
    // Interface.wait and Interface.stopWait.
    std::function<void(const std::string& textId)> wait;
    std::function<void()> stopWait;
    // Main.instance.sendFlashLogs of a report type.
    std::function<void(const std::string& type)> sendFlashLogs;
    // MobileSimulator.isActivated.
    std::function<bool()> mobileSimulatorActive;
    // Main.VERSION.
    std::function<std::string()> clientVersion;
    // Navigation.go(page, data).
    std::function<void(const std::string& page, const GameData& gameData)> navigate;

    // The game-server connection's join entry points.
    std::function<void(GameData& gameData)> join;
    std::function<void(GameData& gameData)> createPrivate;
    std::function<void(const GameData& gameData)> joinPrivate;
    std::function<void()> disconnect;

    static GameModeHooks& current();
    // Back to the defaults.
    static void reset();
};

}  // namespace velto
