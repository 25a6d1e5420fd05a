/*
 * Declares the state and controls of one playing instance. It shares its animation's channels and
 * reaches the controller through that animation, so several instances can play the same animation
 * at different positions. The controller calls update at each render and reads outputTransforms
 * and strength afterwards. Instances must be owned by a shared_ptr, because play, fades and
 * stopping call shared_from_this.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "avatar3D/A3DAnimation.h"
#include "platform/core/Signal.h"
#include "platform/three/Matrix4.h"
#include "utils/interfaces/IAnimatable.h"

namespace velto {

class A3DAnimationController;

// One playing instance of an animation: its own position, speed, loop and fade.
class A3DAnimationPlay : public IAnimatable, public std::enable_shared_from_this<A3DAnimationPlay> {
  public:
    static std::shared_ptr<A3DAnimationPlay> create(A3DAnimationPtr animation);
    ~A3DAnimationPlay() override;

    const A3DAnimationPtr& animation() const { return animation_; }
    A3DAnimationController* controller() const { return animation_->controller(); }
    const std::string& name() const { return animation_->name(); }
    double totalTime() const { return animation_->totalTime(); }
    double fadeValue() const { return fadeValue_; }
    double blendValue() const { return 1; }
    // The weight in the controller's blend; at 0 the instance is left out, though it still
    // advances.
    double strength() const { return blendValue() * fadeValue_; }
    bool isStopping() const { return isStopping_; }
    // In whole ms.
    int currentTime() const { return getFrameTime(currentFrame_); }
    // Playing time up to a frame, scaled by speed: frame 15 at 30 fps is 500 ms, or 250 at speed
    // 2. Speed 0 counts as 1, and a frame rate of 0 gives 0.
    int getFrameTime(double frame) const;
    // Node name to matrix: the pose of the last frame set.
    const std::map<std::string, rt::Matrix4>& outputTransforms() const { return output_; }
    // Ends at once, without a fade, and puts position, speed and looping back to their defaults.
    void doStop();

    void update() override;
    void play(bool loop = false, double speed = 1, double fadeIn = 0) override;
    // With a fade time the instance plays on, with isStopping() true, until the fade ends in
    // doStop.
    void stop(double fadeOut = 0) override;
    void doLoop() override;
    void pause() override;
    void resume() override;
    // Computes the pose at once; a position outside 1 to totalFrames() is ignored.
    void setFrame(double frame) override;
    bool isLooping() const override { return isLooping_; }
    void setLooping(bool on) override { isLooping_ = on; }
    double currentFrame() const override { return currentFrame_; }
    // Only stores the position, unchecked; the pose follows at the next update.
    void setCurrentFrame(double frame) override { currentFrame_ = frame; }
    bool isPlaying() const override { return isPlaying_; }
    // Sets the flag alone: no event is sent and the controller isn't told, unlike play and stop.
    void setPlaying(bool on) override { isPlaying_ = on; }
    bool isPaused() const override { return isPaused_; }
    void setPaused(bool on) override { isPaused_ = on; }
    double speed() const override { return speed_; }
    void setSpeed(double speed) override { speed_ = speed; }
    int totalFrames() const override { return animation_->totalFrames(); }
    rt::Signal<const AnimationEvent&>& animationEvent() override { return events_; }

  private:
    explicit A3DAnimationPlay(A3DAnimationPtr animation);
    void fadeTo(double value, double ms, bool thenStop);
    void send(const char* type);

    A3DAnimationPtr animation_;
    double currentFrame_ = 1;
    double speed_ = 1;
    bool isPlaying_ = false, isPaused_ = false, isLooping_ = false, isStopping_ = false;
    double fadeValue_ = 1;
    double frameRateRatio_;
    // -1 matches no frame, so the first pose always sends FRAMECHANGED.
    int lastFrameIndex_ = -1;
    // Replaced whole by setFrame and kept while paused, so a paused instance holds its pose.
    std::map<std::string, rt::Matrix4> output_;
    rt::Signal<const AnimationEvent&> events_;
};
using A3DAnimationPlayPtr = std::shared_ptr<A3DAnimationPlay>;

}  // namespace velto
