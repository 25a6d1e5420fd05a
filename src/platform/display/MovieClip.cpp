/*
 * Moves a clip through its timeline frames. Jumps and steps set the playing state first and then,
 * like the per-tick advance, go through showFrame, which clamps the number, has the timeline apply
 * the change from the old frame to the new one and then runs the new frame's script. Installing a
 * timeline applies frame 1 directly, without running a script. A frame that is already showing is
 * not applied again, nor is its script run.
 */
#include "platform/display/MovieClip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Diagnostics.h"

namespace rt {

namespace {
// currentLabels() returns a reference, so the empty list has to outlive the call.
const std::vector<FrameLabel> NO_LABELS;
}

std::shared_ptr<MovieClip> MovieClip::create() {
    return std::shared_ptr<MovieClip>(new MovieClip());
}

void MovieClip::setTimeline(std::unique_ptr<Timeline> timeline) {
    timeline_ = std::move(timeline);
    currentFrame_ = 1;
    if (timeline_) {
        applying_ = true;
        // 0 lies before the first frame, so no frame counts as already shown.
        timeline_->applyFrame(*this, 0, 1);
        applying_ = false;
        playing_ = totalFrames() > 1 && !timeline_->stopsAt(1);
    }
    invalidate();
}

int MovieClip::totalFrames() const {
    // At least 1 even for an empty timeline: std::clamp in showFrame needs an upper bound that is
    // not below its lower one.
    return timeline_ ? std::max(1, timeline_->totalFrames()) : 1;
}

const std::vector<FrameLabel>& MovieClip::currentLabels() const {
    return timeline_ ? timeline_->labels() : NO_LABELS;
}

std::string MovieClip::currentLabel() const {
    std::string best;
    for (auto& l : currentLabels()) {
        // The last match in list order wins, so this is the closest label only if the list runs by
        // ascending frame: with a at 1 and b at 10, frame 12 gives b and frame 5 gives a.
        if (l.frame <= currentFrame_) {
            best = l.name;
        }
    }
    return best;
}

std::string MovieClip::currentFrameLabel() const {
    for (auto& l : currentLabels()) {
        if (l.frame == currentFrame_) {
            return l.name;
        }
    }
    return {};
}

bool MovieClip::hasLabel(std::string_view label) const {
    return frameOfLabel(label) > 0;
}

int MovieClip::frameOfLabel(std::string_view label) const {
    for (auto& l : currentLabels()) {
        if (l.name == label) {
            return l.frame;
        }
    }
    return 0;
}

void MovieClip::play() {
    playing_ = totalFrames() > 1;
}
void MovieClip::stop() {
    playing_ = false;
}

void MovieClip::gotoAndStop(int frame) {
    playing_ = false;
    showFrame(frame);
}

bool MovieClip::gotoAndStop(std::string_view label) {
    int f = frameOfLabel(label);
    if (!f) {
        Diagnostics::warning("[MovieClip::gotoAndStop] " + describe() + ": no label " +
                             std::string(label));
        return false;
    }
    gotoAndStop(f);
    return true;
}

void MovieClip::gotoAndPlay(int frame) {
    // Set before showFrame so that a stop() in the frame's script has the last word. Stop frames
    // are not checked here: a clip sent to one moves on at the next tick.
    playing_ = totalFrames() > 1;
    showFrame(frame);
}

bool MovieClip::gotoAndPlay(std::string_view label) {
    int f = frameOfLabel(label);
    if (!f) {
        Diagnostics::warning("[MovieClip::gotoAndPlay] " + describe() + ": no label " +
                             std::string(label));
        return false;
    }
    gotoAndPlay(f);
    return true;
}

void MovieClip::nextFrame() {
    playing_ = false;
    showFrame(std::min(currentFrame_ + 1, totalFrames()));
}

void MovieClip::prevFrame() {
    playing_ = false;
    showFrame(std::max(currentFrame_ - 1, 1));
}

void MovieClip::addFrameScript(int frame, std::function<void()> fn) {
    if (fn) {
        scripts_[frame] = std::move(fn);
    } else {
        scripts_.erase(frame);
    }
}

void MovieClip::advance() {
    if (!playing_ || totalFrames() <= 1) {
        return;
    }
    int next = currentFrame_ >= totalFrames() ? 1 : currentFrame_ + 1;
    showFrame(next);
    // Reads currentFrame_ again rather than next, since the script may have jumped.
    if (timeline_ && timeline_->stopsAt(currentFrame_)) {
        playing_ = false;
    }
}

void MovieClip::showFrame(int frame) {
    frame = std::clamp(frame, 1, totalFrames());
    if (applying_) {
        // A frame script jumping elsewhere: the jump wins once the current one is done.
        currentFrame_ = frame;
        return;
    }
    int from = currentFrame_;
    currentFrame_ = frame;
    if (timeline_ && frame != from) {
        applying_ = true;
        timeline_->applyFrame(*this, from, frame);
        applying_ = false;
        invalidate();
    }
    auto it = scripts_.find(frame);
    if (it != scripts_.end() && frame != from) {
        // The script may drop the last other reference to the clip, or replace or remove its own
        // entry in scripts_; the lock and the copy keep both alive while it runs.
        auto keep = weak_from_this().lock();
        auto fn = it->second;
        fn();
    }
}

double MovieClip::getTweenProperty(std::string_view name) const {
    if (name == "frame") {
        return currentFrame_;
    }
    return Sprite::getTweenProperty(name);
}

void MovieClip::setTweenProperty(std::string_view name, double value) {
    if (name == "frame") {
        gotoAndStop(int(std::lround(value)));
        return;
    }
    Sprite::setTweenProperty(name, value);
}

std::string MovieClip::describe() const {
    if (!name().empty()) {
        return name();
    }
    if (timeline_ && !timeline_->name().empty()) {
        return timeline_->name();
    }
    return "clip";
}

}  // namespace rt
