#pragma once

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"

namespace rt {

// The particle's lifetime in seconds: uniform between min and max.
class LifetimeInitializer : public Initializer {
  public:
    LifetimeInitializer(double min, double max) : min_(min), max_(max) {}
    void initialize(Emitter& e, Particle& p) override { p.lifetime = e.uniform(min_, max_); }

  private:
    double min_, max_;
};

}  // namespace rt
