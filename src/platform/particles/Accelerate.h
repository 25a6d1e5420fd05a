#pragma once

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// A constant acceleration, in pixels per second squared.
class Accelerate : public Action {
  public:
    Accelerate(double ax, double ay) : ax_(ax), ay_(ay) {}
    void update(Emitter&, Particle& p, double s) override {
        p.velX += ax_ * s;
        p.velY += ay_ * s;
    }

  private:
    double ax_, ay_;
};

}  // namespace rt
