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

    static Tween to(std::weak_ptr<Tweenable> target, double seconds, std::vector<TweenTo> props) {
        return engine().to(std::move(target), seconds, std::move(props));
    }
    static Tween to(std::weak_ptr<Tweenable> target, double seconds, std::string property,
                    double value) {
        return engine().to(std::move(target), seconds, std::move(property), value);
    }
    static Tween toFrame(std::weak_ptr<Tweenable> clip, double frame, double seconds) {
        return engine().toFrame(std::move(clip), frame, seconds);
    }
    template <class K>
    static Tween value(const K& key, std::string property, TweenEngine::Getter get,
                       TweenEngine::Setter set, double to, double seconds) {
        return engine().value(key, std::move(property), std::move(get), std::move(set), to,
                              seconds);
    }
    template <class T>
    static void killTweensOf(const T& target) {
        engine().killTweensOf(target);
    }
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

    static void update(double nowMs) { engine().update(nowMs); }
    static void pauseAll() { engine().pauseAll(); }
    static void resumeAll() { engine().resumeAll(); }
    // A fresh engine, for tests.
    static void reset();
};

}  // namespace rt
