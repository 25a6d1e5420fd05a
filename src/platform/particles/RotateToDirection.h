#pragma once

#include <cmath>

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// The rotation follows the direction of the velocity (a still particle keeps its rotation).
class RotateToDirection : public Action {
  public:
    void update(Emitter&, Particle& p, double) override {
        if (p.velX != 0 || p.velY != 0) {
            p.rotation = std::atan2(p.velY, p.velX);
        }
    }
};

}  // namespace rt
