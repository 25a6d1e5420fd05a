#pragma once

#include <memory>

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"
#include "platform/particles/Zone.h"

namespace rt {

// The particle's start velocity is a random point of the zone.
class VelocityInitializer : public Initializer {
  public:
    explicit VelocityInitializer(std::shared_ptr<Zone> zone) : zone_(std::move(zone)) {}
    void initialize(Emitter& e, Particle& p) override {
        const Point v = zone_->getLocation(e.random());
        p.velX = v.x;
        p.velY = v.y;
    }

  private:
    std::shared_ptr<Zone> zone_;
};

}  // namespace rt
