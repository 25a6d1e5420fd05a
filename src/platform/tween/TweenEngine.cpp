/*
 * Moves a list of shared tween states along an engine clock of its own, in milliseconds. The
 * factory methods fill a state and pass it to add, which stamps it with the engine time; update
 * advances that time by the gap between frames, steps the live states and then sweeps out the dead
 * ones. Finishing, killing and taking over only set the dead flag on a state, which is what lets
 * callbacks do these things in the middle of a step.
 */
#include "platform/tween/TweenEngine.h"

#include <algorithm>

#include "platform/core/Clock.h"

namespace rt {

// Lets the first update count the time since the tween was made; otherwise that update would only
// set the base. The clock and the times given to update must share an origin, or the first step
// jumps.
void TweenEngine::ensureBase() {
    // Before the first update, a new tween counts from the runtime clock's present.
    if (!hasBase_) {
        hasBase_ = true;
        lastNow_ = Clock::current().now();
    }
}

Tween TweenEngine::add(std::shared_ptr<detail::TweenState> s) {
    ensureBase();
    s->createdAt = time_;
    tweens_.push_back(s);
    return Tween(std::move(s));
}

Tween TweenEngine::own(Lifetime& owner, Tween tween) {
    if (tween.s_) {
        // Both functions receive the state as a bare pointer, so their casts must match the type
        // of s_. The first ends the tween, the second tells whether it has ended.
        owner.hold(
            tween.s_, [](void* s) { static_cast<detail::TweenState*>(s)->dead = true; },
            [](const void* s) { return static_cast<const detail::TweenState*>(s)->dead; });
    }
    return tween;
}

Tween TweenEngine::toNamed(std::weak_ptr<Tweenable> target, double seconds,
                           std::vector<NamedTweenTo> props) {
    auto s = std::make_shared<detail::TweenState>();
    // A target already gone leaves the key null; the tween then ends at its first due step, when
    // the owner cannot be locked.
    if (auto t = target.lock()) {
        s->key = keyOf(t.get());
    }
    s->tweenable = std::move(target);
    s->owner = s->tweenable;
    s->guarded = true;
    s->durationMs = seconds > 0 ? seconds * 1000 : 0;
    for (auto& p : props) {
        s->props.push_back({std::move(p.property), p.value});
    }
    return add(std::move(s));
}

Tween TweenEngine::toFrame(std::weak_ptr<Tweenable> clip, double frame, double seconds) {
    return toNamed(std::move(clip), seconds, {{"frame", frame}}).ease(&Easing::linear);
}

// With guarded false the owner pointer is never checked, and ending the tween early is left to
// own() or a kill.
Tween TweenEngine::addValue(const void* key, std::weak_ptr<void> owner, bool guarded,
                            std::string property, Getter get, Setter set, double to,
                            double seconds) {
    auto s = std::make_shared<detail::TweenState>();
    s->key = key;
    s->owner = std::move(owner);
    s->guarded = guarded;
    s->get = std::move(get);
    s->set = std::move(set);
    s->durationMs = seconds > 0 ? seconds * 1000 : 0;
    s->props.push_back({std::move(property), to});
    return add(std::move(s));
}

// With no properties and no duration, the first step past the delay completes at once and calls
// fn. Setting onComplete on the returned handle replaces fn.
Tween TweenEngine::addDelayedCall(const void* key, double seconds, std::function<void()> fn) {
    auto s = std::make_shared<detail::TweenState>();
    s->key = key;
    s->delayMs = seconds > 0 ? seconds * 1000 : 0;
    s->onComplete = std::move(fn);
    return add(std::move(s));
}

void TweenEngine::update(double nowMs) {
    if (!hasBase_) {
        hasBase_ = true;
    } else if (!paused_ && nowMs > lastNow_) {
        // From 1000 to 1016 adds 16 ms. A time that runs backwards adds nothing.
        time_ += nowMs - lastNow_;
    }
    // Recorded even while paused, so the first update after a resume does not add the whole pause.
    lastNow_ = nowMs;
    if (paused_) {
        return;
    }
    // Callbacks may add or kill tweens: walk a copy, and tweens made now wait for the next step.
    auto snapshot = tweens_;
    for (auto& s : snapshot) {
        // Checked here because a callback earlier in this walk may have killed it.
        if (!s->dead) {
            step(*s);
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& s) { return s->dead; }),
                  tweens_.end());
}

void TweenEngine::step(detail::TweenState& s) {
    if (s.pausedAt >= 0) {
        return;
    }
    // Made at 1000 with a delay of 300, a tween at time 1400 has run 100 ms; with a duration of
    // 500 that is a fraction of 0.2, and a linear move from 10 to 20 stands at 12.
    double local = time_ - s.createdAt - s.delayMs;
    if (local < 0) {
        return;
    }
    std::shared_ptr<void> hold;
    std::shared_ptr<Tweenable> target;
    if (s.guarded) {
        // Held until the step returns, so a callback that drops the last outside reference cannot
        // destroy the target midway.
        hold = s.owner.lock();
        target = s.tweenable.lock();
        if (!hold) {
            s.dead = true;
            return;
        }
    }
    auto read = [&](const std::string& name) {
        if (target) {
            return target->getTweenProperty(name);
        }
        return s.get ? s.get() : 0.0;
    };
    auto write = [&](const std::string& name, double v) {
        if (target) {
            target->setTweenProperty(name, v);
        } else if (s.set) {
            s.set(v);
        }
    };

    if (!s.started) {
        s.started = true;
        takeOver(s);
        // Start values are read only now, so changes made to the target during the delay count.
        for (auto& p : s.props) {
            if (!p.hasFrom) {
                p.from = read(p.name);
            }
        }
        if (s.onStart) {
            s.onStart();
            if (s.dead) {
                return;
            }
        }
    }

    // A zero duration goes straight to the end and avoids the division.
    double frac = s.durationMs <= 0 ? 1 : std::min(local / s.durationMs, 1.0);
    s.progress = frac;
    double eased = frac >= 1 ? 1 : s.curve(frac);
    for (auto& p : s.props) {
        if (!p.removed) {
            // The last step writes the end value itself, free of rounding in the curve or the
            // interpolation.
            write(p.name, frac >= 1 ? p.to : p.from + (p.to - p.from) * eased);
        }
    }
    if (s.onUpdate) {
        s.onUpdate();
    }
    if (frac >= 1 && !s.dead) {
        // Set before the callback, so inside it the tween already counts as inactive and a new one
        // can follow on the same key.
        s.dead = true;
        if (s.onComplete) {
            // Moved out first: the callback may drop the last reference to its own captures.
            auto done = std::move(s.onComplete);
            done();
        }
    }
}

// Tweens still waiting keep their properties until they start and take over in turn. If a running
// tween drives x and alpha and the new one x, the old one goes on with alpha; had it only x, it
// would end without onComplete.
void TweenEngine::takeOver(const detail::TweenState& s) {
    if (!s.key || s.props.empty()) {
        return;
    }
    for (auto& other : tweens_) {
        if (other.get() == &s || other->dead || !other->started || other->key != s.key ||
            other->props.empty()) {
            continue;
        }
        for (auto& op : other->props) {
            for (const auto& p : s.props) {
                if (!op.removed && op.name == p.name) {
                    op.removed = true;
                }
            }
        }
        if (!other->hasLiveProps()) {
            other->dead = true;
        }
    }
}

void TweenEngine::pauseAll() {
    paused_ = true;
}

void TweenEngine::resumeAll() {
    paused_ = false;
}

void TweenEngine::killKey(const void* key, std::string_view property) {
    // Unkeyed tweens all have a null key, so matching on null would hit every one of them.
    if (!key) {
        return;
    }
    for (auto& s : tweens_) {
        if (s->dead || s->key != key) {
            continue;
        }
        if (property.empty()) {
            s->dead = true;
            continue;
        }
        // Spares tweens that did not drive this property, including those with no properties at
        // all.
        bool had = false;
        for (auto& p : s->props) {
            if (p.name == property && !p.removed) {
                p.removed = true;
                had = true;
            }
        }
        if (had && !s->hasLiveProps()) {
            s->dead = true;
        }
    }
}

void TweenEngine::pauseKey(const void* key, bool pause) {
    if (!key) {
        return;
    }
    for (auto& s : tweens_) {
        if (s->dead || s->key != key) {
            continue;
        }
        if (pause && s->pausedAt < 0) {
            s->pausedAt = time_;
        } else if (!pause && s->pausedAt >= 0) {
            // Created at 1000, paused at 1200 and resumed at 1700, a tween gets 1500 as its
            // creation time, so its age is still 200.
            s->createdAt += time_ - s->pausedAt;
            s->pausedAt = -1;
        }
    }
}

void TweenEngine::killAll() {
    for (auto& s : tweens_) {
        // Handles and a running update's copy may still hold these states, so clearing the list
        // alone would not stop them.
        s->dead = true;
    }
    tweens_.clear();
}

bool TweenEngine::hasKey(const void* key) const {
    return key && std::any_of(tweens_.begin(), tweens_.end(),
                              [&](auto& s) { return !s->dead && s->key == key; });
}

std::size_t TweenEngine::count() const {
    // Dead tweens stay in the list until the next sweep and must be left out.
    return std::count_if(tweens_.begin(), tweens_.end(), [](auto& s) { return !s->dead; });
}

}  // namespace rt
