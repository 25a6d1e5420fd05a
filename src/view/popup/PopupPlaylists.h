#pragma once

#include <memory>
#include <vector>

#include "platform/core/Signal.h"
#include "view/carousel/PlaylistView2.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The play chooser: loads the playlist catalogue when it opens and shows its playlists as cards;
// a card's action starts the way into a game. Returns null from its close button and after a
// load failure, nothing from the back key.
class PopupPlaylists : public BasePopup {
  public:
    // The strip shows this many catalogue cards, then the card to the list of all playlists.
    static constexpr std::size_t MAX_CARDS = 3;
    static constexpr double CARD_SPACING = 180;

    static std::shared_ptr<PopupPlaylists> create();
    ~PopupPlaylists() override;

    void onOpening() override;
    void onClosing() override;
    void onClosed() override;

    const std::vector<std::shared_ptr<PlaylistView2>>& cards() const { return cards_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  private:
    PopupPlaylists();
    void refresh();
    void onLoadError();
    void clearCards();

    std::shared_ptr<rt::DisplayObjectContainer> carousel_;
    std::shared_ptr<rt::MovieClip> btnClose_;
    std::vector<std::shared_ptr<PlaylistView2>> cards_;
    rt::ScopedConnection loaded_;
    rt::ScopedConnection failed_;
    rt::ScopedConnection profile_;
};

}  // namespace velto
