#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenProperty.h"
#include "platform/tween/Tweenable.h"

namespace rt {

// The tweening engine: tweens numeric properties of objects over time. Time comes only from
// `update(nowMs)`, which the frame loop calls; a tween counts its delay and duration from the
// engine time of the last update before it was made. Targets are held weakly: a tween whose
// target is gone ends silently, without its callbacks.
//
// When a tween starts (after its delay), it takes over the properties it shares with any
// running tween of the same target; a tween left with none of its properties is killed.
class TweenEngine {
  public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    // Tweens properties of a target to their end values: {{prop::X, 10}, {prop::ALPHA, 1}}.
    template <class P>
    Tween to(const P& target, double seconds, std::vector<TweenTo<TargetOf<P>>> props) {
        return toNamed(target, seconds, named(props));
    }
    template <class P, class U>
    requires std::is_base_of_v<U, TargetOf<P>> Tween to(const P& target, double seconds,
                                                        TweenProperty<U> property, double value) {
        return toNamed(target, seconds, {{property.name, value}});
    }
    // The same, owned: the tween also ends when `owner` does.
    template <class P>
    Tween to(Lifetime& owner, const P& target, double seconds,
             std::vector<TweenTo<TargetOf<P>>> props) {
        return own(owner, to(target, seconds, std::move(props)));
    }
    template <class P, class U>
    requires std::is_base_of_v<U, TargetOf<P>> Tween to(Lifetime& owner, const P& target,
                                                        double seconds, TweenProperty<U> property,
                                                        double value) {
        return own(owner, to(target, seconds, property, value));
    }
    // Tweens properties named by data; a name the target does not know is ignored.
    Tween toNamed(std::weak_ptr<Tweenable> target, double seconds, std::vector<NamedTweenTo> props);
    // Plays a clip's timeline to a frame in a set time, linearly, whatever the frame rate.
    Tween toFrame(std::weak_ptr<Tweenable> clip, double frame, double seconds);
    Tween toFrame(Lifetime& owner, std::weak_ptr<Tweenable> clip, double frame, double seconds) {
        return own(owner, toFrame(std::move(clip), frame, seconds));
    }
    // Tweens a value reached through a getter and a setter. `key` is what killTweensOf and the
    // take-over at start match; `property` names the value within it. The tween ends with
    // `owner`, or is held weakly by a shared owner.
    template <class T>
    Tween value(Lifetime& owner, const T* key, std::string property, Getter get, Setter set,
                double to, double seconds) {
        return own(owner, addValue(keyOf(key), {}, false, std::move(property), std::move(get),
                                   std::move(set), to, seconds));
    }
    template <class T>
    Tween value(const std::shared_ptr<T>& owner, std::string property, Getter get, Setter set,
                double to, double seconds) {
        return addValue(keyOf(owner.get()), owner, true, std::move(property), std::move(get),
                        std::move(set), to, seconds);
    }
    // A tween of nothing: calls `fn` after a delay, unless `owner` ends first.
    Tween delayedCall(Lifetime& owner, double seconds, std::function<void()> fn) {
        return own(owner, addDelayedCall(nullptr, seconds, std::move(fn)));
    }
    // Makes a tween end with `owner` as well as by its own means.
    static Tween own(Lifetime& owner, Tween tween);

    // Runs one step: every tween due moves to its value at this time.
    void update(double nowMs);
    // Stops the engine's time: nothing moves, delays do not run out; resume goes on from there.
    void pauseAll();
    void resumeAll();
    bool paused() const { return paused_; }
    // Freezes the target's tweens, waiting or running, where they are; resuming them goes on
    // from there, their delays shifted by the time they stood still.
    template <class T>
    void pauseTweensOf(const T* target) {
        pauseKey(keyOf(target), true);
    }
    template <class T>
    void resumeTweensOf(const T* target) {
        pauseKey(keyOf(target), false);
    }

    // Kills every tween of the target, waiting or running.
    template <class T>
    void killTweensOf(const T* target) {
        killKey(keyOf(target), {});
    }
    template <class T>
    void killTweensOf(const std::shared_ptr<T>& target) {
        killKey(keyOf(target.get()), {});
    }
    // Stops one property of the target's tweens; a tween left with no property is killed.
    template <class T, class U>
    requires std::is_base_of_v<U, T>
    void killTweensOf(const T* target, TweenProperty<U> property) {
        killKey(keyOf(target), property.name);
    }
    void killAll();
    template <class T>
    bool isTweening(const T* target) const {
        return hasKey(keyOf(target));
    }
    // Tweens waiting or running.
    std::size_t count() const;

    // A Tweenable is known by its Tweenable address, anything else by its own.
    template <class T>
    static const void* keyOf(const T* p) {
        if constexpr (std::is_base_of_v<Tweenable, T>) {
            return static_cast<const void*>(static_cast<const Tweenable*>(p));
        } else {
            return static_cast<const void*>(p);
        }
    }

  private:
    template <class T>
    static std::vector<NamedTweenTo> named(std::vector<TweenTo<T>>& props) {
        std::vector<NamedTweenTo> out;
        out.reserve(props.size());
        for (auto& p : props) {
            out.push_back({std::move(p.property), p.value});
        }
        return out;
    }
    Tween add(std::shared_ptr<detail::TweenState> s);
    Tween addValue(const void* key, std::weak_ptr<void> owner, bool guarded, std::string property,
                   Getter get, Setter set, double to, double seconds);
    Tween addDelayedCall(const void* key, double seconds, std::function<void()> fn);
    void killKey(const void* key, std::string_view property);
    void pauseKey(const void* key, bool pause);
    bool hasKey(const void* key) const;
    void step(detail::TweenState& s);
    void takeOver(const detail::TweenState& s);
    void ensureBase();

    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
    double time_ = 0;
    double lastNow_ = 0;
    bool hasBase_ = false;
    bool paused_ = false;
};

}  // namespace rt
