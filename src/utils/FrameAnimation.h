#pragma once

#include <optional>

#include "platform/core/Signal.h"
#include "utils/events/AnimationEvent.h"
#include "utils/interfaces/IAnimatable.h"

namespace velto {

// The playback of a set of stored frames, one shown at a time: the base of the avatars' 2D
// animations. A subclass says how many frames it holds and shows the one asked for.
class FrameAnimation : public IAnimatable {
  public:
    // Advances by speed x stepFactor x Updater::ratio while playing.
    void update() override;
    // A negative speed starts at the last frame; a fade time is accepted and ignored.
    void play(bool loop = false, double speed = 1, double fadeIn = 0) override;
    // Stops at once; the frame shown stays.
    void stop(double fadeOut = 0) override;
    void doLoop() override;
    void pause() override;
    void resume() override;
    // Stores the position; within 1..totalFrames, shows its whole frame when that changed.
    void setFrame(double frame) override;

    bool isLooping() const override { return looping_; }
    void setLooping(bool on) override { looping_ = on; }
    double currentFrame() const override { return currentFrame_; }
    void setCurrentFrame(double frame) override { currentFrame_ = frame; }
    bool isPlaying() const override { return playing_; }
    void setPlaying(bool on) override { playing_ = on; }
    bool isPaused() const override { return paused_; }
    void setPaused(bool on) override { paused_ = on; }
    double speed() const override { return speed_; }
    void setSpeed(double speed) override { speed_ = speed; }

    rt::Signal<const AnimationEvent&>& animationEvent() override { return animationEvent_; }
    // The frame index shown last (from 0), none before the first.
    std::optional<int> shownFrame() const { return shown_; }

  protected:
    // Shows the stored frame of that index, counted from 0.
    virtual void showFrame(int index) = 0;
    // Stored frames per nominal frame (a frame rate over the application's, a precision).
    virtual double stepFactor() const { return 1; }
    void send(const char* type);

  private:
    bool looping_ = false;
    bool playing_ = false;
    bool paused_ = false;
    double speed_ = 1;
    double currentFrame_ = 1;
    std::optional<int> shown_;
    rt::Signal<const AnimationEvent&> animationEvent_;
};

}  // namespace velto
