#pragma once

#include <random>

#include "platform/display/Geometry.h"

namespace rt {

// A region that initialisers draw random points from.
class Zone {
  public:
    virtual ~Zone() = default;
    virtual Point getLocation(std::mt19937& random) const = 0;
    virtual bool contains(double x, double y) const = 0;
};

}  // namespace rt
