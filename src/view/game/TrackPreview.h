#pragma once

#include <memory>
#include <optional>
#include <string>

#include "classes/Extract.h"
#include "classes/ExtractSource.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// One card of the end-of-game strip: the album picture of a question's track, whose click asks
// for its extract again, and the badge of the music store that sells it, if any.
class TrackPreview : public rt::SymbolClip {
  public:
    static constexpr double PICTURE_SIZE = 120;

    static std::shared_ptr<TrackPreview> create(const std::shared_ptr<Extract>& extract);
    ~TrackPreview() override;

    void dispose();
    // Marks the card whose extract plays.
    void setPlaying(bool on);
    bool isPlaying() const { return playing_->visible(); }

    // The question's first audio source, on a click on the picture.
    rt::Signal<const ExtractSource&>& onClicked() { return onClicked_; }
    // The store page, on a click on the badge.
    rt::Signal<const std::string&>& onStoreClicked() { return onStoreClicked_; }

    const std::shared_ptr<Extract>& data() const { return data_; }
    const std::optional<std::string>& pictureUrl() const { return pictureUrl_; }
    const std::optional<std::string>& storeUrl() const { return storeUrl_; }
    // "ITUNES", "SPOTIFY", "DEEZER", or none.
    const std::optional<std::string>& provider() const { return provider_; }
    const std::shared_ptr<rt::MovieClip>& over() const { return over_; }
    // Null on the card's first frame.
    const std::shared_ptr<rt::MovieClip>& badge() const { return badge_; }
    const std::shared_ptr<rt::MovieClip>& containerPreview() const { return containerPreview_; }
    // The question's answer: the artist or the title it asked for.
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }

  private:
    explicit TrackPreview(const std::shared_ptr<Extract>& extract);

    std::shared_ptr<Extract> data_;
    std::optional<std::string> pictureUrl_;
    std::optional<std::string> storeUrl_;
    std::optional<std::string> provider_;
    std::shared_ptr<rt::MovieClip> over_;
    std::shared_ptr<rt::MovieClip> badge_;
    std::shared_ptr<rt::MovieClip> containerPreview_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::MovieClip> playing_;
    rt::Signal<const ExtractSource&> onClicked_;
    rt::Signal<const std::string&> onStoreClicked_;
    rt::Connection overClick_;
    rt::Connection badgeClick_;
};

}  // namespace velto
