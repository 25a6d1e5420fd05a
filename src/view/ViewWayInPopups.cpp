/*
 * Opens the popups on the way into a game and turns their untyped results into the callers' typed
 * callbacks. Each method creates a popup and hands it to PopupManager under an id, through add to
 * queue it or show to open it directly. Answers come later through the popup's result, whose first
 * value is read with a default for a popup closed without one. Callbacks may be empty and are
 * tested before use.
 */
#include "view/ViewWayInPopups.h"

#include "classes/popup/PopupManager.h"
#include "utils/Log.h"
#include "view/popup/PopupAllPlaylists.h"
#include "view/popup/PopupJoinPrivateGame.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupNoCredit.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupUnlockPlaylist.h"

namespace velto {

void ViewWayInPopups::showPlaylists() {
    PopupManager::add(PopupPlaylists::create(), "popup_gamemodes");
}

void ViewWayInPopups::showFriendsCenter() {
    Log::warning("[GameMode] no friends centre yet");
}

void ViewWayInPopups::showAllPlaylists(bool isPrivate) {
    // The private list goes by the same id as the popup of showPlaylists.
    PopupManager::show(PopupAllPlaylists::create(isPrivate),
                       isPrivate ? "popup_gamemodes" : "popup_all_playlists");
}

void ViewWayInPopups::showJoinPrivateGame(const std::optional<std::string>& code, bool skipConfirm,
                                          bool queued,
                                          std::function<void(std::optional<GameData>)> done) {
    auto popup = PopupJoinPrivateGame::create(code, skipConfirm);
    // One handler serves both ways of opening, so the answer does not depend on queuing.
    auto answer = [done = std::move(done)](const PopupResult& result) {
        if (!done) {
            return;
        }
        // Null stands in for a missing value. Only an object becomes a GameData; everything else
        // reaches the caller as no game.
        rt::Value request = result.get(0, rt::Value::null());
        if (request.isObject()) {
            done(GameData::fromValue(request));
        } else {
            done(std::nullopt);
        }
    };
    if (queued) {
        PopupManager::add(popup, PopupJoinPrivateGame::ID, answer);
    } else {
        PopupManager::show(popup, PopupJoinPrivateGame::ID, answer);
    }
}

void ViewWayInPopups::showUnlockPlaylist(const std::string& playlistId, bool isPrivate) {
    PopupManager::show(PopupUnlockPlaylist::create(playlistId, isPrivate), PopupUnlockPlaylist::ID);
}

void ViewWayInPopups::showNoCredit(const std::string& origin, std::function<void()> closed) {
    PopupManager::show(PopupNoCredit::create(origin), PopupNoCredit::ID,
                       [closed = std::move(closed)](const PopupResult&) {
                           // The result is not read, so the caller learns that the popup closed
                           // but not how.
                           if (closed) {
                               closed();
                           }
                       });
}

void ViewWayInPopups::showNetwork(Answer done) {
    PopupManager::show(PopupNetwork::create(), "popup_network",
                       [done = std::move(done)](const PopupResult& result) {
                           if (done) {
                               // A popup that closes without a value answers with an empty string.
                               done(result.get(0, "").toString());
                           }
                       });
}

void ViewWayInPopups::showSavePseudo(std::function<void(bool)> done) {
    PopupManager::show(PopupSavePseudo::create(), "popup_save_pseudo",
                       [done = std::move(done)](const PopupResult& result) {
                           if (done) {
                               // Closing without a value counts as false, the same as an explicit
                               // no.
                               done(result.get(0, false).toBoolean());
                           }
                       });
}

}  // namespace velto
