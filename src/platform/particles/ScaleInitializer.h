#pragma once

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"

namespace rt {

// The particle's scale: uniform between min and max.
class ScaleInitializer : public Initializer {
  public:
    ScaleInitializer(double min, double max) : min_(min), max_(max) {}
    void initialize(Emitter& e, Particle& p) override { p.scale = e.uniform(min_, max_); }

  private:
    double min_, max_;
};

}  // namespace rt
