/*
 * Hands out idle particles, last released first, and makes one only when none is idle; release
 * resets before storing.
 */
#include "platform/particles/ParticlePool.h"

namespace rt {

Particle* ParticlePool::acquire() {
    if (idle_.empty()) {
        store_.emplace_back();
        return &store_.back();
    }
    Particle* p = idle_.back();
    idle_.pop_back();
    return p;
}

void ParticlePool::release(Particle* p) {
    p->reset();
    idle_.push_back(p);
}

}  // namespace rt
