#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/particles/Particle.h"

namespace rt {

// The particles of one emitter: made once, handed out again after they die, so that a running
// effect allocates nothing per particle once its pool has grown to its largest need.
class ParticlePool {
  public:
    // A particle in its new state, from the idle ones when there are any.
    Particle* acquire();
    // Back to the idle ones; its image is dropped.
    void release(Particle* p);

    // Particles ever made, and those idle now.
    std::size_t made() const { return store_.size(); }
    std::size_t idle() const { return idle_.size(); }

  private:
    std::deque<Particle> store_;  // stable addresses
    std::vector<Particle*> idle_;
};

}  // namespace rt
