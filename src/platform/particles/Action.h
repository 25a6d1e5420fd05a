#pragma once

namespace rt {

class Emitter;
struct Particle;

// Changes a live particle at every engine step.
class Action {
  public:
    virtual ~Action() = default;
    virtual void update(Emitter& emitter, Particle& particle, double seconds) = 0;
};

}  // namespace rt
