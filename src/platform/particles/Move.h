#pragma once

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// The position follows the velocity.
class Move : public Action {
  public:
    void update(Emitter&, Particle& p, double s) override {
        p.x += p.velX * s;
        p.y += p.velY * s;
    }
};

}  // namespace rt
