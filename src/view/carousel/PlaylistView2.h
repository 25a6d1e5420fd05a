#pragma once

#include <memory>

#include "classes/playlist/PlaylistEntry.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The card of one playlist entry: its title, a line about its window, and an action button
// whose label and price follow the entry's type and which hands the entry to the catalogue.
class PlaylistView2 : public rt::SymbolClip {
  public:
    static std::shared_ptr<PlaylistView2> create(const PlaylistEntryPtr& entry,
                                                 bool isPrivate = false);
    ~PlaylistView2() override;

    // Fills the card; a host may call it again with another entry.
    void setup(const PlaylistEntryPtr& entry);
    // Drops the action button's listener and takes the card out of its parent.
    void dispose();

    const PlaylistEntryPtr& data() const { return data_; }
    const std::shared_ptr<rt::MovieClip>& btnAction() const { return btnAction_; }
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtInfo() const { return txtInfo_; }

  private:
    PlaylistView2(bool isPrivate);
    void onAction();

    bool isPrivate_;
    PlaylistEntryPtr data_;
    std::shared_ptr<rt::MovieClip> btnAction_;
    std::shared_ptr<rt::MovieClip> priceIcon_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtInfo_;
    std::shared_ptr<rt::TextField> txtLabel_;
    rt::Connection action_;
};

}  // namespace velto
