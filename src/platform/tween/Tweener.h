/*
 * Forwards static calls to a single engine, looked up anew on each call, so a replaced engine is
 * picked up at once. Handles made before a reset belong to the old engine and are no longer
 * stepped. Nothing here or in the engine locks, so the calls belong on one thread.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/tween/TweenEngine.h"

namespace rt {

// The application's one tweening engine, as static calls: the frame loop calls `update`, the
// shell pauses and resumes it with the application, views make and kill tweens through it.
class Tweener {
  public:
    static TweenEngine& engine();

    template <class P>
    static Tween to(const P& target, double seconds, std::vector<TweenTo<TargetOf<P>>> props) {
        return engine().to(target, seconds, std::move(props));
    }
    // The engine's overload checks that the property belongs to the target's class, so a foreign
    // one fails to compile inside this body.
    template <class P, class U>
    static Tween to(const P& target, double seconds, TweenProperty<U> property, double value) {
        return engine().to(target, seconds, property, value);
    }
    template <class P>
    static Tween to(Lifetime& owner, const P& target, double seconds,
                    std::vector<TweenTo<TargetOf<P>>> props) {
        return engine().to(owner, target, seconds, std::move(props));
    }
    template <class P, class U>
    static Tween to(Lifetime& owner, const P& target, double seconds, TweenProperty<U> property,
                    double value) {
        return engine().to(owner, target, seconds, property, value);
    }
    static Tween toFrame(std::weak_ptr<Tweenable> clip, double frame, double seconds) {
        return engine().toFrame(std::move(clip), frame, seconds);
    }
    static Tween toFrame(Lifetime& owner, std::weak_ptr<Tweenable> clip, double frame,
                         double seconds) {
        return engine().toFrame(owner, std::move(clip), frame, seconds);
    }
    // The owner's address is the key. The getter and setter should not capture the owner's shared
    // pointer: the tween stores them, and would keep its owner alive.
    template <class T>
    static Tween value(const std::shared_ptr<T>& owner, std::string property,
                       TweenEngine::Getter get, TweenEngine::Setter set, double to,
                       double seconds) {
        return engine().value(owner, std::move(property), std::move(get), std::move(set), to,
                              seconds);
    }
    // The key serves only as an identity to match tweens by; the value itself is reached through
    // the getter and setter.
    template <class T>
    static Tween value(Lifetime& owner, const T* key, std::string property, TweenEngine::Getter get,
                       TweenEngine::Setter set, double to, double seconds) {
        return engine().value(owner, key, std::move(property), std::move(get), std::move(set), to,
                              seconds);
    }
    // Made without a key, so killTweensOf cannot reach it; cancel it through the handle or the
    // owner.
    static Tween delayedCall(Lifetime& owner, double seconds, std::function<void()> fn) {
        return engine().delayedCall(owner, seconds, std::move(fn));
    }
    // Takes a raw or a shared pointer; the engine's overloads tell them apart.
    template <class T>
    static void killTweensOf(const T& target) {
        engine().killTweensOf(target);
    }
    template <class T, class U>
    static void killTweensOf(const T* target, TweenProperty<U> property) {
        engine().killTweensOf(target, property);
    }
    // Also true for tweens that are waiting for their delay or paused.
    template <class T>
    static bool isTweening(const T* target) {
        return engine().isTweening(target);
    }

    template <class T>
    static void pauseTweensOf(const T* target) {
        engine().pauseTweensOf(target);
    }
    template <class T>
    static void resumeTweensOf(const T* target) {
        engine().resumeTweensOf(target);
    }

    // Milliseconds here, while durations and delays are given in seconds.
    static void update(double nowMs) { engine().update(nowMs); }
    static void pauseAll() { engine().pauseAll(); }
    // Tweens frozen by pauseTweensOf stay frozen; they need resumeTweensOf.
    static void resumeAll() { engine().resumeAll(); }
    // A fresh engine, for tests.
    static void reset();
};

}  // namespace rt
