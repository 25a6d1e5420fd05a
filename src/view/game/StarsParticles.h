#pragma once

#include <memory>
#include <optional>

#include "view/game/Particles.h"

namespace velto {

// A burst of stars flying out and falling, over a badge or a podium; started once, it leaves
// its parent when its last star has died.
class StarsParticles : public Particles {
  public:
    static constexpr int MIN_STARS = 5;

    static std::shared_ptr<StarsParticles> create();
    // n stars: 20 (15 on mobile devices), a given count clamped to [5, n].
    void start(std::optional<int> count = std::nullopt);
    // Stars a start makes for that count.
    static int starCount(std::optional<int> count);

  private:
    StarsParticles();
};

}  // namespace velto
