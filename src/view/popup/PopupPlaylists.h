#pragma once

#include <memory>
#include <vector>

#include "platform/core/Signal.h"
#include "view/carousel/PlaylistSelector.h"
#include "view/carousel/PlaylistView2.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The play chooser: loads the playlist catalogue when it opens and hosts the playlist
// selector, rebuilt on every catalogue or profile change; a card's action starts the way into
// a game. Returns null from its close button and after a load failure, nothing from the back
// key.
class PopupPlaylists : public BasePopup {
  public:
    static std::shared_ptr<PopupPlaylists> create();
    ~PopupPlaylists() override;

    void onOpening() override;
    void onClosing() override;
    void onClosed() override;

    const std::shared_ptr<PlaylistSelector>& selector() const { return selector_; }
    // Every card of the selector, the top strip's first.
    std::vector<std::shared_ptr<PlaylistView2>> cards() const;
    std::shared_ptr<rt::MovieClip> btnClose() const;

  private:
    PopupPlaylists();
    void refresh();
    void onLoadError();

    std::shared_ptr<rt::DisplayObjectContainer> carousel_;
    std::shared_ptr<PlaylistSelector> selector_;
    rt::ScopedConnection loaded_;
    rt::ScopedConnection failed_;
    rt::ScopedConnection profile_;
};

}  // namespace velto
