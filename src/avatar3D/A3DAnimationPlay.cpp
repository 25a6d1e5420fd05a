/*
 * Advances one instance of an animation through its frames and computes its pose. Each update sets
 * the pose for currentFrame_, then moves on, and loops or stops on leaving the range 1 to
 * totalFrames. setFrame interpolates the channels into output_, which the controller blends by
 * strength(). Fades run as tweens on fadeValue_. State changes go out as events, and STOPPED is
 * what makes the controller let go of the instance.
 */
#include "avatar3D/A3DAnimationPlay.h"

#include <algorithm>
#include <cmath>

#include "avatar3D/A3DAnimationController.h"
#include "platform/tween/Tweener.h"
#include "utils/Updater.h"
#include "utils/events/AnimationEvent.h"

namespace velto {

std::shared_ptr<A3DAnimationPlay> A3DAnimationPlay::create(A3DAnimationPtr animation) {
    return std::shared_ptr<A3DAnimationPlay>(new A3DAnimationPlay(std::move(animation)));
}

A3DAnimationPlay::A3DAnimationPlay(A3DAnimationPtr animation)
    : animation_(std::move(animation)),
      frameRateRatio_(
          Updater::applicationFPS() > 0 ? animation_->frameRate() / Updater::applicationFPS() : 1) {
}

// Its tweens hold it weakly and end with it.
A3DAnimationPlay::~A3DAnimationPlay() = default;

void A3DAnimationPlay::send(const char* type) {
    events_.dispatch(AnimationEvent(type, this));
}

void A3DAnimationPlay::fadeTo(double value, double ms, bool thenStop) {
    // Two fades at once would both write fadeValue_, so the older one goes first.
    rt::Tweener::killTweensOf(this);
    std::weak_ptr<A3DAnimationPlay> weak = weak_from_this();
    auto tween = rt::Tweener::value(
        shared_from_this(), "fadeValue",
        [weak] { return weak.expired() ? 0.0 : weak.lock()->fadeValue_; },
        [weak](double v) {
            if (auto s = weak.lock()) {
                s->fadeValue_ = v;
            }
        },
        value, ms / 1000);
    tween.ease(&rt::Easing::linear);
    if (thenStop) {
        tween.onComplete([weak] {
            if (auto s = weak.lock()) {
                s->doStop();
            }
        });
    }
}

void A3DAnimationPlay::play(bool loop, double speed, double fadeIn) {
    if (isPlaying_) {
        // Sends STOPPED, so the controller drops the instance before addPlay lists it again below.
        doStop();
    }
    if (animation_->loadingProgress() == 0 && !animation_->isLoading()) {
        animation_->loadContent();
    }
    isPlaying_ = true;
    isLooping_ = loop;
    isPaused_ = false;
    isStopping_ = false;
    currentFrame_ = 1;
    speed_ = speed;
    if (fadeIn > 0) {
        fadeValue_ = 0;
        fadeTo(1, fadeIn, false);
    } else {
        rt::Tweener::killTweensOf(this);
        fadeValue_ = 1;
    }
    send(AnimationEvent::PLAYED);
    if (auto* c = controller()) {
        c->addPlay(shared_from_this());
    }
}

void A3DAnimationPlay::update() {
    // While the file is loading the position stays put, so playback starts at frame 1 when the
    // channels arrive.
    if (!isPlaying_ || isPaused_ || !animation_->isReady()) {
        return;
    }
    setFrame(currentFrame_);
    currentFrame_ += speed_ * Updater::ratio() * frameRateRatio_;
    // With 30 frames, a step of 0.5 from 30 gives 30.5 and ends the pass. Negative speed leaves
    // through the lower bound.
    if (currentFrame_ > totalFrames() || currentFrame_ < 1) {
        if (isLooping_) {
            doLoop();
        } else {
            doStop();
        }
    }
}

int A3DAnimationPlay::getFrameTime(double frame) const {
    double fps = animation_->frameRate();
    if (fps == 0) {
        return 0;
    }
    double t = speed_ == 0 ? frame * 1000 / fps : frame * 1000 / fps / speed_;
    // A tiny speed can make t infinite, and casting that to int is undefined.
    return std::isfinite(t) ? int(t) : 0;
}

void A3DAnimationPlay::setFrame(double f) {
    int n = totalFrames();
    // Positions count from 1. The negated test also turns away NaN, and any position when there
    // are no channels.
    if (!(f >= 1 && f <= n)) {
        return;
    }
    int i = int(f) - 1;
    int a = i >= n ? 0 : i;
    // The last frame interpolates towards the first. f = 2.25 gives a = 1, b = 2 and t = 0.25.
    int b = a + 1 >= n ? 0 : a + 1;
    double t = f - i - 1;
    bool blend = false;
    double u = 0;
    int w = 0;
    double bl = animation_->blendLoopTime();
    if (isLooping_ && bl > 0) {
        int s = speed_ == 0 ? 1 : int(speed_);
        // The seam's width in frames, at most half the animation: 30 fps and 200 ms at speed 1
        // give 6.
        w = std::max(0, int(std::min(s * animation_->frameRate() * bl / 1000, n / 2.0)));
        double tf = getFrameTime(f), e = getFrameTime(n);
        if (tf <= bl) {
            blend = true;
            // Across the seam the pose goes from matrix n - w - 1 to matrix w, half before the
            // wrap and half after. With 60 frames at 30 fps and 200 ms, frame 57 (1900 of 2000 ms)
            // gives u = 0.25 and frame 3 (100 ms) gives 0.75, so both sides meet at 0.5.
            u = 0.5 + 0.5 * tf / bl;
        } else if (tf >= e - bl) {
            blend = true;
            u = 0.5 - 0.5 * (e - tf) / bl;
        }
    }
    std::map<std::string, rt::Matrix4> pose;
    for (auto& ch : animation_->channels()) {
        // A channel whose length differs from the first one's is skipped, and its node gets
        // nothing from this instance.
        if (ch.length() != n) {
            continue;
        }
        const rt::Matrix4* ma = blend ? ch.getMatrix(n - w - 1) : ch.getMatrix(a);
        const rt::Matrix4* mb = blend ? ch.getMatrix(w) : ch.getMatrix(b);
        if (ma && mb) {
            pose[ch.name()] = rt::Matrix4::interpolate(*ma, *mb, float(blend ? u : t));
        }
    }
    output_ = std::move(pose);
    currentFrame_ = f;
    // Sent when the whole frame number changes, not for each fractional step.
    if (int(f) != lastFrameIndex_) {
        lastFrameIndex_ = int(f);
        send(AnimationEvent::FRAMECHANGED);
    }
}

void A3DAnimationPlay::stop(double fadeOut) {
    isStopping_ = true;
    if (fadeOut <= 0) {
        doStop();
    } else {
        fadeTo(0, fadeOut, true);
    }
}

void A3DAnimationPlay::doStop() {
    isPlaying_ = false;
    isLooping_ = false;
    isPaused_ = false;
    isStopping_ = false;
    currentFrame_ = 1;
    speed_ = 1;
    // The controller drops its reference while handling STOPPED; without this one the instance
    // could be destroyed during its own dispatch.
    auto keep = shared_from_this();
    send(AnimationEvent::STOPPED);
}

void A3DAnimationPlay::doLoop() {
    // Playing backwards starts again from the last frame; the overshoot is dropped.
    currentFrame_ = speed_ > 0 ? 1 : totalFrames();
    send(AnimationEvent::LOOPED);
}

void A3DAnimationPlay::pause() {
    if (isPlaying_) {
        // The instance stays registered with the controller, so resume has no need to add it
        // again.
        isPlaying_ = false;
        isPaused_ = true;
        send(AnimationEvent::PAUSED);
    }
}

void A3DAnimationPlay::resume() {
    if (isPaused_) {
        isPaused_ = false;
        isPlaying_ = true;
        send(AnimationEvent::RESUMED);
    }
}

}  // namespace velto
