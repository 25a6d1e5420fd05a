#pragma once

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// The rotation follows the angular velocity.
class Rotate : public Action {
  public:
    void update(Emitter&, Particle& p, double s) override { p.rotation += p.angVelocity * s; }
};

}  // namespace rt
