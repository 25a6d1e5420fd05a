#pragma once

#include <memory>

#include "view/game/Particles.h"

namespace velto {

// A ring of stars circling above a knocked-out head: each start emits for 6 s; the effect never
// ends by itself and its owner destroys it.
class KOParticles : public Particles {
  public:
    static std::shared_ptr<KOParticles> create();
    void start();

  private:
    KOParticles();
};

}  // namespace velto
