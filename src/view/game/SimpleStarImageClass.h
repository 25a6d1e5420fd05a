#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/particles/Initializer.h"
#include "view/game/MySimpleStar.h"

namespace velto {

// An image initialiser that gives each new particle a light star from one pool shared by the
// whole process; a wall-clock sweep once a second puts the stars that left the display back.
class SimpleStarImageClass : public rt::Initializer {
  public:
    static constexpr double SWEEP_INTERVAL = 1000;

    SimpleStarImageClass();
    void initialize(rt::Emitter& emitter, rt::Particle& particle) override;

    // Every star that has no parent and is not in the pool yet goes into it.
    static void returnToPool();
    static const std::vector<std::shared_ptr<MySimpleStar>>& pool();
    static const std::vector<std::shared_ptr<MySimpleStar>>& allParticles();
    static std::size_t count() { return allParticles().size(); }
    // Forgets the pool and stops the sweep (tests).
    static void reset();
};

}  // namespace velto
