#pragma once

#include "platform/core/Signal.h"

namespace velto {

class AnimationEvent;

// A frame animation that its owner advances once per display frame and can play, loop, stop,
// pause, resume and position. Frames run from 1 to totalFrames; the position may be fractional.
class IAnimatable {
  public:
    virtual ~IAnimatable() = default;

    virtual void update() = 0;
    // Starts from the beginning; fadeIn in ms for animations that blend.
    virtual void play(bool loop = false, double speed = 1, double fadeIn = 0) = 0;
    // fadeOut in ms; 0 stops at once.
    virtual void stop(double fadeOut = 0) = 0;
    virtual void doLoop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void setFrame(double frame) = 0;

    // Writing these changes the value without any event.
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool on) = 0;
    virtual double currentFrame() const = 0;
    virtual void setCurrentFrame(double frame) = 0;
    virtual bool isPlaying() const = 0;
    virtual void setPlaying(bool on) = 0;
    virtual bool isPaused() const = 0;
    virtual void setPaused(bool on) = 0;
    // Frames per nominal frame; negative plays backwards.
    virtual double speed() const = 0;
    virtual void setSpeed(double speed) = 0;
    virtual int totalFrames() const = 0;

    // PLAYED, STOPPED, PAUSED, RESUMED, FRAMECHANGED, LOOPED, sent from the operation itself.
    virtual rt::Signal<const AnimationEvent&>& animationEvent() = 0;
};

}  // namespace velto
