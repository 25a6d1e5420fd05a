#pragma once

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"

namespace rt {

// The particle's angular velocity in radians per second: uniform between min and max.
class AngularVelocityInitializer : public Initializer {
  public:
    AngularVelocityInitializer(double min, double max) : min_(min), max_(max) {}
    void initialize(Emitter& e, Particle& p) override { p.angVelocity = e.uniform(min_, max_); }

  private:
    double min_, max_;
};

}  // namespace rt
