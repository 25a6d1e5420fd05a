#pragma once

#include <cmath>

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// Ages the particle: its energy falls from 1 to 0 over its lifetime along an exponential
// ease-in curve (slow at first, steep at the end), and it dies at the end of its lifetime.
// A particle with no lifetime never ages.
class Age : public Action {
  public:
    void update(Emitter&, Particle& p, double s) override {
        if (p.lifetime <= 0) {
            return;
        }
        p.age += s;
        // Steps summed in floating point fall a hair short of the lifetime they add up to.
        if (p.age >= p.lifetime - 1e-9) {
            p.energy = 0;
            p.isDead = true;
            return;
        }
        p.energy = energyAt(p.age / p.lifetime);
    }
    // Energy at the fraction t of the lifetime: 1 at 0, 0 at 1.
    static double energyAt(double t) {
        if (t <= 0) {
            return 1;
        }
        if (t >= 1) {
            return 0;
        }
        return 1 - (std::pow(2.0, 10 * (t - 1)) - std::pow(2.0, -10)) / (1 - std::pow(2.0, -10));
    }
};

}  // namespace rt
