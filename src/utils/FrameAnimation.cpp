/*
 * Plays frames by a fractional position that starts from 1. update() shows the frame at the
 * current position through setFrame(), then advances and either loops or stops on leaving the
 * range. Events are sent after the fields are set, so listeners see the new state.
 */
#include "utils/FrameAnimation.h"

#include <cmath>

#include "utils/Updater.h"

namespace velto {

void FrameAnimation::send(const char* type) {
    animationEvent_.dispatch(AnimationEvent(type, this));
}

void FrameAnimation::update() {
    if (!playing_ || paused_) {
        return;
    }
    // Shown before advancing, so the first update after play() shows the starting frame.
    setFrame(currentFrame_);
    currentFrame_ += speed_ * stepFactor() * Updater::ratio();
    if (currentFrame_ > totalFrames() || currentFrame_ < 1) {
        if (looping_) {
            doLoop();
        } else {
            stop();
        }
    }
}

void FrameAnimation::play(bool loop, double speed, double) {
    playing_ = true;
    paused_ = false;
    looping_ = loop;
    speed_ = speed;
    // Forgets the last index so that the starting frame is shown and announced even if it is the
    // same one.
    shown_.reset();
    currentFrame_ = speed >= 0 ? 1 : totalFrames();
    send(AnimationEvent::PLAYED);
}

void FrameAnimation::stop(double) {
    playing_ = false;
    looping_ = false;
    paused_ = false;
    currentFrame_ = 1;
    send(AnimationEvent::STOPPED);
}

void FrameAnimation::doLoop() {
    currentFrame_ = speed_ > 0 ? 1 : totalFrames();
    send(AnimationEvent::LOOPED);
}

void FrameAnimation::pause() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    paused_ = true;
    send(AnimationEvent::PAUSED);
}

void FrameAnimation::resume() {
    if (!paused_) {
        return;
    }
    playing_ = true;
    paused_ = false;
    send(AnimationEvent::RESUMED);
}

void FrameAnimation::setFrame(double frame) {
    currentFrame_ = frame;
    // Written as a negation so that NaN is rejected too.
    if (!(frame >= 1 && frame <= totalFrames())) {
        return;
    }
    // A position of 2.75 gives index 1, the second stored frame.
    int index = static_cast<int>(std::floor(frame - 1));
    if (shown_ && *shown_ == index) {
        return;
    }
    shown_ = index;
    showFrame(index);
    send(AnimationEvent::FRAMECHANGED);
}

}  // namespace velto
