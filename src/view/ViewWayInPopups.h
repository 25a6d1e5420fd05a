#pragma once

#include <functional>
#include <optional>
#include <string>

#include "classes/IWayInPopups.h"

namespace velto {

// The popups on the way into a game, opened through the popup service: the play chooser, the
// playlist list, the code entry, the unlock, the out-of-credits offer, the nickname entry and
// the network meter. The friends centre is not built yet: asking for it only logs.
class ViewWayInPopups : public IWayInPopups {
  public:
    void showPlaylists() override;
    void showFriendsCenter() override;
    void showAllPlaylists(bool isPrivate) override;
    void showJoinPrivateGame(const std::optional<std::string>& code, bool skipConfirm, bool queued,
                             std::function<void(std::optional<GameData>)> done) override;
    void showUnlockPlaylist(const std::string& playlistId, bool isPrivate) override;
    void showNoCredit(const std::string& origin, std::function<void()> closed) override;
    void showNetwork(Answer done) override;
    void showSavePseudo(std::function<void(bool saved)> done) override;
};

}  // namespace velto
