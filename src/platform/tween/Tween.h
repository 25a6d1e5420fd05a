#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tween/Easing.h"
#include "platform/tween/TweenProperty.h"
#include "platform/tween/Tweenable.h"

namespace rt {

namespace detail {
struct TweenState;
}

// A handle of one tween, returned by the engine; set it up fluently right after making it:
// engine.to(clip, 0.5, {{prop::ALPHA, 1}}).ease(Easing::easeOutBack).delay(0.3).onComplete(...).
// An empty handle does nothing.
class Tween {
  public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenState> state) : s_(std::move(state)) {}

    // The easing curve (Easing::linear, Easing::easeOutBack ...); null keeps the default curve.
    Tween& ease(Easing::Curve curve);
    // Seconds between the tween's making and its start.
    Tween& delay(double seconds);
    // Starts the property from this value instead of its value at the start.
    template <class T>
    Tween& from(TweenProperty<T> property, double value) {
        return fromNamed(property.name, value);
    }
    Tween& fromNamed(std::string_view property, double value);
    Tween& onStart(std::function<void()> fn);
    // After every step, once the properties are set.
    Tween& onUpdate(std::function<void()> fn);
    // Once, after the last step; not called for a killed or replaced tween.
    Tween& onComplete(std::function<void()> fn);

    void kill();
    // Waiting for its delay or running.
    bool active() const;
    bool started() const;
    // The elapsed fraction of the duration, 0 to 1, before easing.
    double progress() const;
    explicit operator bool() const { return s_ != nullptr; }

  private:
    friend class TweenEngine;
    std::shared_ptr<detail::TweenState> s_;
};

namespace detail {

struct TweenState {
    struct Prop {
        std::string name;
        double to = 0;
        double from = 0;
        bool hasFrom = false;
        bool removed = false;
    };

    // What the tween drives: a Tweenable by property name, or one getter/setter pair.
    std::weak_ptr<Tweenable> tweenable;
    std::function<double()> get;
    std::function<void(double)> set;
    std::weak_ptr<void> owner;
    bool guarded = false;
    const void* key = nullptr;

    std::vector<Prop> props;
    double createdAt = 0;
    double delayMs = 0;
    double durationMs = 0;
    double progress = 0;
    Easing::Curve curve = Easing::defaultCurve();
    std::function<void()> onStart, onUpdate, onComplete;
    bool started = false;
    bool dead = false;
    // Engine time at which its target's tweens were paused; negative while it runs.
    double pausedAt = -1;

    bool hasLiveProps() const {
        for (const Prop& p : props) {
            if (!p.removed) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace detail

}  // namespace rt
