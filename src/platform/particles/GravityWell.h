#pragma once

#include <cmath>

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// Pulls every particle toward (x, y) with an acceleration of power * GRAVITY / d^2, where d is
// the distance, never taken below epsilon so that a particle passing the centre is not flung off.
class GravityWell : public Action {
  public:
    static constexpr double GRAVITY = 10000;

    GravityWell(double power, double x, double y, double epsilon = 100)
        : power_(power), x_(x), y_(y), epsilon_(epsilon) {}
    void update(Emitter&, Particle& p, double s) override {
        const double dx = x_ - p.x, dy = y_ - p.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d == 0) {
            return;
        }
        const double e = d < epsilon_ ? epsilon_ : d;
        const double a = power_ * GRAVITY / (e * e);
        p.velX += a * dx / d * s;
        p.velY += a * dy / d * s;
    }

  private:
    double power_, x_, y_, epsilon_;
};

}  // namespace rt
