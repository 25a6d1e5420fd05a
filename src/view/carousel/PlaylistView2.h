#pragma once

#include <memory>

#include "classes/playlist/PlaylistEntry.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The card of one playlist entry: title and picture, a line about its time window, an action
// button whose label and price follow the entry's type, an XP-boost badge, an info badge with
// a tooltip, and the playlist's extracts as a preview when its picture is pressed.
class PlaylistView2 : public rt::SymbolClip {
  public:
    // Beyond either screen edge by less than this, a card on mobile counts as visible.
    static constexpr double VISIBLE_MARGIN = 100;
    // A touch wandering further than this from its press is a drag, not a tap.
    static constexpr double TAP_SLOP = 20;
    static constexpr double PICTURE_SIZE = 140;

    static std::shared_ptr<PlaylistView2> create(const PlaylistEntryPtr& entry,
                                                 bool isPrivate = false);
    ~PlaylistView2() override;

    // Fills the card; a host may call it again with another entry.
    void setup(const PlaylistEntryPtr& entry);
    // Requests the picture once per setup.
    void loadPreview();
    // Shows or hides the card by its place in its strip; loads the picture once it shows.
    void checkVisibility();
    void playExtract();
    void stopExtract();
    void onExtractStopped();
    // Drops the card's listeners and takes it out of its parent.
    void dispose();

    const PlaylistEntryPtr& data() const { return data_; }
    bool isPlaying() const { return playing_; }
    bool previewOk() const { return previewOk_; }
    const std::shared_ptr<rt::MovieClip>& btnAction() const { return btnAction_; }
    const std::shared_ptr<rt::MovieClip>& btnOver() const { return btnOver_; }
    const std::shared_ptr<rt::MovieClip>& clipInfo() const { return clipInfo_; }
    const std::shared_ptr<rt::MovieClip>& iconPlay() const { return iconPlay_; }
    const std::shared_ptr<rt::MovieClip>& xpBadge() const { return xpBadge_; }
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtInfo() const { return txtInfo_; }
    const std::shared_ptr<rt::MovieClip>& containerPreview() const { return containerPreview_; }

  private:
    PlaylistView2(bool isPrivate);
    void bindChildren();
    void unlisten();
    void onAction(bool ctrlKey);
    void togglePreview();
    void onTouchDown(double stageX, double stageY);
    void onTouchUp();
    void unlistenTouch();
    const PlaylistInfo* playlist() const { return data_ ? data_->playlist.get() : nullptr; }

    bool isPrivate_;
    PlaylistEntryPtr data_;
    bool previewOk_ = false;
    bool playing_ = false;
    bool pressed_ = false;
    bool moved_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
    std::shared_ptr<rt::MovieClip> btnAction_;
    std::shared_ptr<rt::MovieClip> priceIcon_;
    std::shared_ptr<rt::MovieClip> btnOver_;
    std::shared_ptr<rt::MovieClip> clipInfo_;
    std::shared_ptr<rt::MovieClip> iconPlay_;
    std::shared_ptr<rt::MovieClip> xpBadge_;
    std::shared_ptr<rt::MovieClip> containerPreview_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtInfo_;
    std::shared_ptr<rt::TextField> txtLabel_;
    rt::Connection action_;
    rt::Connection overClick_;
    rt::Connection overDown_;
    rt::Connection overUp_;
    rt::Connection stageMove_;
    rt::Connection stopped_;
};

}  // namespace velto
