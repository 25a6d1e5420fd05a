/*
 * Lays out preview cards in a row, hands the row to a horizontal scroller and turns card clicks
 * into playback or store visits. Clicks do not touch the cards' marks: they command StreamPlayer,
 * whose played and stopped signals bring markPlaying to update the whole row. Playback started or
 * stopped elsewhere is therefore reflected too. setup fills the strip built by the constructor,
 * and dispose empties it.
 */
#include "view/game/TrackPreviewScroller.h"

#include <algorithm>

#include "classes/StreamPlayer.h"
#include "classes/StreamTrack.h"
#include "platform/sound/SoundManager.h"
#include "utils/AppInfo.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/IBrowser.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<TrackPreviewScroller> TrackPreviewScroller::create() {
    return std::shared_ptr<TrackPreviewScroller>(new TrackPreviewScroller());
}

TrackPreviewScroller::TrackPreviewScroller() : rt::SymbolClip("mcTrackPreviewScroller") {
    containerItems_ = bind<rt::MovieClip>("container_items");
    s_ = std::make_unique<IPhoneScrollH>(containerItems_, bind<rt::MovieClip>("leftArrow"),
                                         bind<rt::MovieClip>("rightArrow"));
    // The width is at least 800 before the division by the dock's scale: an application 600 wide
    // at scale 1 gives 800, one 1000 wide at scale 2 gives 500.
    width_ = std::max(AppInfo::appWidth(), 800.0) / Dock::globalScale();
    bind<rt::DisplayObject>("the_mask")->setWidth(width_);
    bind<rt::DisplayObject>("band")->setWidth(width_);
    s_->setCanvasWidth(width_);
    // Moves the strip left by half its width, so that it is centred on its parent's origin.
    setX(-width_ / 2);
    played_ = StreamPlayer::onPlayed().add([this] { markPlaying(); }, this);
    stopped_ = StreamPlayer::onStopped().add([this] { markPlaying(); }, this);
}

void TrackPreviewScroller::markPlaying() {
    // With nothing playing, current is null and the loop switches off the mark on every card.
    StreamTrack* current = StreamPlayer::isPlaying() ? StreamPlayer::currentTrack() : nullptr;
    for (auto& item : items_) {
        const auto& data = item->data();
        // Tracks are matched by previewData, not by address, since the player is given a copy of
        // the source.
        item->setPlaying(current && data && data->extracts && !data->extracts->empty() &&
                         data->extracts->front().previewData == current->data().previewData);
    }
}

TrackPreviewScroller::~TrackPreviewScroller() {
    dispose();
}

void TrackPreviewScroller::setup(const std::vector<std::shared_ptr<Extract>>& extracts) {
    for (std::size_t i = 0; i < extracts.size(); ++i) {
        auto item = TrackPreview::create(extracts[i]);
        // Cards stand at x = 70, 210, 350 and so on.
        item->setX(FIRST_X + SPACING * static_cast<double>(i));
        item->onClicked().add([this](const ExtractSource& s) { onItemClicked(s); }, this);
        item->onStoreClicked().add([this](const std::string& url) { onItemStoreClicked(url); },
                                   this);
        containerItems_->addChild(item);
        items_.push_back(item);
    }
    // On a desktop the arrows page the row; on a touch screen the row follows the finger.
    Device::isDesktop() ? s_->startDesktop() : s_->start();
    // Measured once all cards are in. A row narrower than the strip needs no scrolling, so it is
    // stopped and centred: 400 in a strip of 800 puts the container at x = 200.
    double rowWidth = containerItems_->width();
    if (rowWidth < width_) {
        s_->stop();
        containerItems_->setX(width_ / 2 - rowWidth / 2);
    }
}

void TrackPreviewScroller::onItemClicked(const ExtractSource& source) {
    // A drag that ends on a card also yields a click; it must scroll the row without starting a
    // track.
    if (s_ && s_->hasMoved()) {
        return;
    }
    bool wasPlaying = false;
    if (StreamPlayer::isPlaying()) {
        StreamTrack* current = StreamPlayer::currentTrack();
        // Read before the stop below, after which the player's current track may no longer tell
        // what was playing.
        wasPlaying = current && current->data().previewData == source.previewData;
        StreamPlayer::stop(0);
    }
    // A click on the playing card ends here, stopped; a click on another card goes on to replace
    // the playlist with that single source.
    if (!wasPlaying) {
        rt::SoundManager::shared().stopAll();
        StreamPlayer::setPlayList(std::vector<ExtractSource>{source});
        StreamPlayer::play();
    }
}

void TrackPreviewScroller::onItemStoreClicked(const std::string& url) {
    if (s_ && s_->hasMoved()) {
        return;
    }
    Browser::get().openURL(url, rt::Value::null(), true);
}

void TrackPreviewScroller::dispose() {
    // Disconnected first, so that no player signal reaches markPlaying while the cards are being
    // torn down.
    played_.disconnect();
    stopped_.disconnect();
    for (auto& item : items_) {
        item->dispose();
    }
    items_.clear();
    if (containerItems_) {
        // The cards are also held by the container as its children, so clearing items_ alone would
        // not release them.
        Tools::removeChildren(containerItems_.get());
    }
    if (s_) {
        s_->dispose();
    }
}

}  // namespace velto
