#pragma once

namespace rt {

class Emitter;
struct Particle;

// Sets a property of each new particle.
class Initializer {
  public:
    virtual ~Initializer() = default;
    virtual void initialize(Emitter& emitter, Particle& particle) = 0;
};

}  // namespace rt
