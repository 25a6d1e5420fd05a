#pragma once

#include "platform/particles/Zone.h"

namespace rt {

// Uniform over the ring between two radii about a centre; an inner radius of 0 is a full disc.
class DiscZone : public Zone {
  public:
    DiscZone(Point centre, double outerRadius, double innerRadius = 0);
    Point getLocation(std::mt19937& random) const override;
    bool contains(double x, double y) const override;

  private:
    Point centre_;
    double outer_, inner_;
};

}  // namespace rt
