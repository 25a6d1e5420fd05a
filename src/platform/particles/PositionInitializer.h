#pragma once

#include <memory>

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"
#include "platform/particles/Zone.h"

namespace rt {

// The particle starts at a random point of the zone.
class PositionInitializer : public Initializer {
  public:
    explicit PositionInitializer(std::shared_ptr<Zone> zone) : zone_(std::move(zone)) {}
    void initialize(Emitter& e, Particle& p) override {
        const Point at = zone_->getLocation(e.random());
        p.x = at.x;
        p.y = at.y;
    }

  private:
    std::shared_ptr<Zone> zone_;
};

}  // namespace rt
