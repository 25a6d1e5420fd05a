#pragma once

#include <string>

namespace velto {

class IAnimatable;

// What an animation tells its listeners; `animation` is the one that sent it.
class AnimationEvent {
  public:
    static constexpr const char* PLAYED = "ANIMATION/PLAYED";
    // Defined beside the others; nothing sends it.
    static constexpr const char* STOPPING = "ANIMATION/STOPPING";
    static constexpr const char* STOPPED = "ANIMATION/STOPPED";
    static constexpr const char* PAUSED = "ANIMATION/PAUSED";
    static constexpr const char* RESUMED = "ANIMATION/RESUMED";
    static constexpr const char* FRAMECHANGED = "ANIMATION/FRAMECHANGED";
    static constexpr const char* LOOPED = "ANIMATION/LOOPED";

    explicit AnimationEvent(std::string type, IAnimatable* animation = nullptr,
                            bool bubbles = false, bool cancelable = false)
        : type_(std::move(type)),
          animation_(animation),
          bubbles_(bubbles),
          cancelable_(cancelable) {}

    const std::string& type() const { return type_; }
    // Not owned: events are sent synchronously by the animation itself.
    IAnimatable* animation() const { return animation_; }
    bool bubbles() const { return bubbles_; }
    bool cancelable() const { return cancelable_; }
    AnimationEvent clone() const { return *this; }
    // [AnimationEvent type="..." animation=...]
    std::string toString() const;

  private:
    std::string type_;
    IAnimatable* animation_;
    bool bubbles_;
    bool cancelable_;
};

}  // namespace velto
