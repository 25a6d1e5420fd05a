#pragma once

#include <cstdint>
#include <memory>

#include "view/game/Particles.h"

namespace velto {

// Two streams of tears from a crying avatar's eyes, 20 apart; each start plays 1.5 s of tears
// and completes 3 s later, ready to play again.
class TearsParticles : public Particles {
  public:
    static constexpr double COMPLETE_DELAY = 3000;

    static std::shared_ptr<TearsParticles> create();
    ~TearsParticles() override;

    void start();
    void destroy() override;
    const std::shared_ptr<rt::Emitter>& emitter2() const { return emitter2_; }

  private:
    TearsParticles();
    void configure(rt::Emitter& emitter, double side);
    void complete();
    void step(double seconds) override;

    std::shared_ptr<rt::Emitter> emitter2_;
    std::uint32_t completion_ = 0;
};

}  // namespace velto
