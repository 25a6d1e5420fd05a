#pragma once

#include "platform/particles/Action.h"
#include "platform/particles/Particle.h"

namespace rt {

// The image's alpha follows the energy, from startAlpha at full energy to endAlpha at none.
class Fade : public Action {
  public:
    explicit Fade(double startAlpha = 1, double endAlpha = 0)
        : start_(startAlpha), end_(endAlpha) {}
    void update(Emitter&, Particle& p, double) override {
        p.alpha = end_ + (start_ - end_) * p.energy;
    }

  private:
    double start_, end_;
};

}  // namespace rt
