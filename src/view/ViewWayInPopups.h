#pragma once

#include <functional>
#include <optional>
#include <string>

#include "classes/IWayInPopups.h"

namespace velto {

// The popups on the way into a game, opened through the popup service: the play chooser, the
// playlist list, the nickname entry and the network meter. The others stay as the stand-in has
// them until they are built.
class ViewWayInPopups : public StandInWayInPopups {
  public:
    void showPlaylists() override;
    void showAllPlaylists(bool isPrivate) override;
    void showNetwork(Answer done) override;
    void showSavePseudo(std::function<void(bool saved)> done) override;
};

}  // namespace velto
