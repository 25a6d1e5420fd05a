#pragma once

#include <memory>
#include <vector>

#include "classes/playlist/PlaylistEntry.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "view/carousel/PlaylistView2.h"
#include "view/game/StreamPlayerView.h"
#include "view/scroll/IPhoneScrollH.h"

namespace velto {

class HUDCredits;

// The body of the play chooser: two sideways strips of playlist cards (what is on now above,
// masters and the jukebox below), buttons to the list of all playlists and to the private
// games, and a close button that the hosting popup wires. In maintenance a message stands in
// place of the strips.
class PlaylistSelector : public rt::SymbolClip {
  public:
    static constexpr double CARD_X0 = 100;
    static constexpr double CARD_SPACING = 200;
    // The cards are drawn for the playlist list; the strips show them smaller.
    static constexpr double CARD_SCALE = 0.76;
    // Between the carried credits and coins widgets.
    static constexpr double HUD_GAP = 8;

    static std::shared_ptr<PlaylistSelector> create();
    ~PlaylistSelector() override;

    // Rebuilds both strips from the catalogue, or shows the maintenance message.
    void update();
    void clearItems();
    void dispose();

    // The pseudo-entry of one of the two kinds "ALL" and "PRIVATE".
    static PlaylistEntryPtr pseudoEntry(const char* type);

    const std::vector<std::shared_ptr<PlaylistView2>>& topCards() const { return top_.cards; }
    const std::vector<std::shared_ptr<PlaylistView2>>& bottomCards() const { return bottom_.cards; }
    IPhoneScrollH& topScroll() const { return *top_.scroll; }
    IPhoneScrollH& bottomScroll() const { return *bottom_.scroll; }
    double stripWidth() const { return stripWidth_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }
    const std::shared_ptr<rt::MovieClip>& btnAll() const { return btnAll_; }
    const std::shared_ptr<rt::MovieClip>& btnPrivate() const { return btnPrivate_; }
    const std::shared_ptr<rt::TextField>& txtMaintenance() const { return txtMaintenance_; }
    const std::shared_ptr<rt::MovieClip>& topStrip() const { return top_.clip; }
    const std::shared_ptr<rt::MovieClip>& bottomStrip() const { return bottom_.clip; }
    const std::shared_ptr<rt::MovieClip>& containerHud() const { return containerHud_; }
    // The visualiser that moves with the cards' previews.
    const std::shared_ptr<StreamPlayerView>& visualiser() const { return visualiser_; }

  private:
    struct Strip {
        std::shared_ptr<rt::MovieClip> clip;
        std::shared_ptr<rt::MovieClip> container;
        std::unique_ptr<IPhoneScrollH> scroll;
        std::vector<std::shared_ptr<PlaylistView2>> cards;
    };

    PlaylistSelector();
    void buildStrip(Strip& strip, const char* name);
    void fill(Strip& strip, const std::vector<PlaylistEntryPtr>& entries);
    void showContent(bool on);
    void dock();
    // The header's credits and coins widgets stand in the selector's corner while it is built.
    void carryHeaderWidgets();
    // The header's credits widget while this bar carries it.
    std::shared_ptr<HUDCredits> carriedCredits() const;
    static std::shared_ptr<HUDCredits> headerCredits();

    double stripWidth_ = 800;
    bool docked_ = false;
    bool carried_ = false;
    Strip top_;
    Strip bottom_;
    std::shared_ptr<rt::MovieClip> btnClose_;
    std::shared_ptr<rt::MovieClip> btnAll_;
    std::shared_ptr<rt::MovieClip> btnPrivate_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMaintenance_;
    std::shared_ptr<rt::MovieClip> containerHud_;
    std::shared_ptr<StreamPlayerView> visualiser_;
    rt::Connection allClick_;
    rt::Connection privateClick_;
};

}  // namespace velto
