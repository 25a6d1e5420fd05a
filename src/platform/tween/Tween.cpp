/*
 * Edits and reads the tween state that a handle shares with the engine. Setters write straight
 * into that state, so the engine sees a change at its next step.
 */
#include "platform/tween/Tween.h"

namespace rt {

Tween& Tween::ease(Easing::Curve curve) {
    if (s_ && curve) {
        s_->curve = curve;
    }
    return *this;
}

// Ignored once the tween has started. 0.3 becomes 300 ms; a negative delay becomes 0.
Tween& Tween::delay(double seconds) {
    if (s_ && !s_->started) {
        s_->delayMs = seconds > 0 ? seconds * 1000 : 0;
    }
    return *this;
}

Tween& Tween::fromNamed(std::string_view property, double value) {
    if (s_ && !s_->started) {
        for (auto& p : s_->props) {
            if (p.name == property) {
                p.from = value;
                // Keeps the engine from overwriting this value with the target's own at the start.
                p.hasFrom = true;
            }
        }
    }
    return *this;
}

Tween& Tween::onStart(std::function<void()> fn) {
    if (s_) {
        s_->onStart = std::move(fn);
    }
    return *this;
}

Tween& Tween::onUpdate(std::function<void()> fn) {
    if (s_) {
        s_->onUpdate = std::move(fn);
    }
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
    if (s_) {
        s_->onComplete = std::move(fn);
    }
    return *this;
}

void Tween::kill() {
    if (s_) {
        // Only a mark: the engine drops the state in a later update.
        s_->dead = true;
    }
}

bool Tween::active() const {
    return s_ && !s_->dead;
}

bool Tween::started() const {
    return s_ && s_->started;
}

double Tween::progress() const {
    return s_ ? s_->progress : 0;
}

}  // namespace rt
