#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/Extract.h"
#include "platform/symbols/SymbolClip.h"
#include "view/game/TrackPreview.h"
#include "view/scroll/IPhoneScrollH.h"

namespace velto {

// The end-of-game strip of track previews: one card per question of the game, in question
// order; a click on a card plays its extract again through the extract player, a second click
// stops it, and a badge opens the track's store page. It scrolls sideways when wider than the
// application. Its host places it and resets the extract player after disposing it.
class TrackPreviewScroller : public rt::SymbolClip {
  public:
    static constexpr double FIRST_X = 70;
    static constexpr double SPACING = 140;

    static std::shared_ptr<TrackPreviewScroller> create();
    ~TrackPreviewScroller() override;

    void setup(const std::vector<std::shared_ptr<Extract>>& extracts);
    void dispose();

    void onItemClicked(const ExtractSource& source);
    void onItemStoreClicked(const std::string& url);

    const std::vector<std::shared_ptr<TrackPreview>>& items() const { return items_; }
    IPhoneScrollH* scroll() const { return s_.get(); }
    double stripWidth() const { return width_; }
    const std::shared_ptr<rt::MovieClip>& containerItems() const { return containerItems_; }

  private:
    TrackPreviewScroller();
    // Lights the card whose extract the player plays now, and no other.
    void markPlaying();

    double width_ = 800;
    std::vector<std::shared_ptr<TrackPreview>> items_;
    std::unique_ptr<IPhoneScrollH> s_;
    std::shared_ptr<rt::MovieClip> containerItems_;
    rt::ScopedConnection played_, stopped_;
};

}  // namespace velto
