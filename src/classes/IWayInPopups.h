#pragma once

#include <functional>
#include <optional>
#include <string>

#include "classes/GameData.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The feature popups on the way into a game, which the play and join flow opens.
class IWayInPopups {
  public:
    using Answer = std::function<void(const std::string& answer)>;
    virtual ~IWayInPopups() = default;

    // The play chooser, queued as "popup_gamemodes".
    virtual void showPlaylists() = 0;
    // The join-by-code popup as "popup_join_private_game", queued or at once; `done`
    // receives the private game's request, or none.
    virtual void showJoinPrivateGame(const std::optional<std::string>& code, bool skipConfirm,
                                     bool queued,
                                     std::function<void(std::optional<GameData>)> done) = 0;
    // The friends centre as "popup_private_game".
    virtual void showFriendsCenter() = 0;
    // The playlist list: "popup_gamemodes" in private mode, else "popup_all_playlists".
    virtual void showAllPlaylists(bool isPrivate) = 0;
    // The unlock dialog as "popup_unlock_playlist".
    virtual void showUnlockPlaylist(const std::string& playlistId, bool isPrivate) = 0;
    // The out-of-credits offer as "no_credits"; `closed` runs when it closes.
    virtual void showNoCredit(const std::string& origin, std::function<void()> closed) = 0;
    // The network meter as "popup_network": "ok", "warning" or "" (closed).
    virtual void showNetwork(Answer done) = 0;
    // The nickname entry as "popup_save_pseudo"; true when the pseudo was saved.
    virtual void showSavePseudo(std::function<void(bool saved)> done) = 0;
};

// Until the popups exist: the choosers and the unlock dialog show nothing, the out-of-credits
// offer closes at once, the network meter answers "ok" and the nickname entry saves a
// provisional pseudo, so that a game can still be reached.
class StandInWayInPopups : public IWayInPopups {
  public:
    void showPlaylists() override;
    void showJoinPrivateGame(const std::optional<std::string>&, bool, bool,
                             std::function<void(std::optional<GameData>)>) override;
    void showFriendsCenter() override;
    void showAllPlaylists(bool) override;
    void showUnlockPlaylist(const std::string&, bool) override;
    void showNoCredit(const std::string& origin, std::function<void()> closed) override;
    void showNetwork(Answer done) override { done("ok"); }
    void showSavePseudo(std::function<void(bool)> done) override;
};

using WayInPopups = ServiceSlot<IWayInPopups, StandInWayInPopups>;

}  // namespace velto
