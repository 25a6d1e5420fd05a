/*
 * Links the stream player's notifications to a per-frame loop that passes spectrum data to an
 * equalizer. The played signal calls start, which registers onUpdate with the Updater; the stopped
 * signal calls stop, which removes it. The frames_ connection doubles as the running flag, and
 * disposed_ blocks both calls once the view has ended.
 */
#include "view/game/StreamPlayerView.h"

#include <exception>

#include "classes/StreamPlayer.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<StreamPlayerView> StreamPlayerView::create(std::shared_ptr<IEqualizer> equalizer) {
    return std::shared_ptr<StreamPlayerView>(new StreamPlayerView(std::move(equalizer)));
}

StreamPlayerView::StreamPlayerView(std::shared_ptr<IEqualizer> equalizer)
    : equalizer_(std::move(equalizer)) {
    setMouseEnabled(false);
    setMouseChildren(false);
    if (equalizer_) {
        // An equalizer that is not a display object is still initialised and fed, just not added
        // as a child.
        if (auto shown = std::dynamic_pointer_cast<rt::DisplayObject>(equalizer_)) {
            addChild(shown);
        }
        equalizer_->init();
    }
    played_ = StreamPlayer::onPlayed().add([this] { start(); }, this);
    stopped_ = StreamPlayer::onStopped().add([this] { stop(); }, this);
}

StreamPlayerView::~StreamPlayerView() {
    dispose();
}

void StreamPlayerView::start() {
    // A second played signal while the loop runs must not register onUpdate twice, or each frame
    // would be drawn twice.
    if (disposed_ || frames_.valid()) {
        return;
    }
    frames_ = Updater::addListener([this] { onUpdate(); }, time_);
}

void StreamPlayerView::stop() {
    if (disposed_) {
        return;
    }
    if (equalizer_) {
        // A null frame tells the equalizer that there is no data, so it does not keep the last
        // spectrum as its input.
        equalizer_->draw(nullptr);
    }
    Updater::removeListener(frames_);
}

void StreamPlayerView::onUpdate() {
    try {
        // Bound by reference so that data_ points into the player's own storage; a local copy
        // would leave it dangling after this call.
        const auto& frame = StreamPlayer::spectrum();
        data_ = frame ? &*frame : nullptr;
    } catch (const std::exception& e) {
        Log::info("[StreamPlayerView::onUpdate]", e.what());
        data_ = nullptr;
        // One failed read ends the loop instead of logging the same error at every frame; the next
        // start runs it again.
        stop();
        return;
    }
    if (equalizer_) {
        equalizer_->draw(data_);
    }
}

void StreamPlayerView::dispose() {
    if (disposed_) {
        return;
    }
    time_.end();
    Updater::removeListener(frames_);
    played_.disconnect();
    stopped_.disconnect();
    data_ = nullptr;
    if (equalizer_) {
        equalizer_->dispose();
    }
    disposed_ = true;
}

}  // namespace velto
