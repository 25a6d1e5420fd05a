/*
 * Runs the life of particles from the pool to the live list and back. create draws a particle from
 * pool_, initialises it and announces it; update or stop announces its end and returns it. The
 * observer hears of a death before the release, because the release resets the particle and drops
 * its image.
 */
#include "platform/particles/Emitter.h"

namespace rt {

Emitter::Emitter(std::uint32_t seed) : random_(seed) {
    live_.reserve(64);
}

Emitter::~Emitter() {
    stop();
}

void Emitter::start() {
    running_ = true;
    if (counter_) {
        create(counter_->startEmitter());
    }
}

void Emitter::stop() {
    running_ = false;
    for (Particle* p : live_) {
        if (observer_) {
            observer_->particleRemoved(*this, *p);
        }
        pool_.release(p);
    }
    live_.clear();
}

void Emitter::create(int n) {
    for (int i = 0; i < n; ++i) {
        Particle* p = pool_.acquire();
        for (const auto& init : initializers_) {
            init->initialize(*this, *p);
        }
        live_.push_back(p);
        if (observer_) {
            observer_->particleAdded(*this, *p);
        }
    }
}

void Emitter::update(double seconds) {
    if (running_ && counter_) {
        // New particles come first, so they get this step's actions too.
        create(counter_->updateEmitter(seconds));
    }
    const bool hadParticles = !live_.empty();
    for (Particle* p : live_) {
        for (const auto& a : actions_) {
            a->update(*this, *p, seconds);
        }
    }
    for (std::size_t i = 0; i < live_.size();) {
        Particle* p = live_[i];
        if (!p->isDead) {
            ++i;
            continue;
        }
        if (observer_) {
            observer_->particleRemoved(*this, *p);
        }
        pool_.release(p);
        // The last particle fills the gap, so i stays put to check it next; the order of live_ is
        // not kept.
        live_[i] = live_.back();
        live_.pop_back();
    }
    if (observer_) {
        observer_->emitterUpdated(*this);
    }
    if (hadParticles && live_.empty() && (!counter_ || counter_->complete())) {
        onEmpty_.dispatch();
    }
}

}  // namespace rt
