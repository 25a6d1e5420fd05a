/*
 * A zone of one point: drawing leaves the random generator untouched, and contains compares
 * exactly, without tolerance.
 */
#pragma once

#include "platform/particles/Zone.h"

namespace rt {

// The single point p.
class PointZone : public Zone {
  public:
    explicit PointZone(Point p = {}) : p_(p) {}
    Point getLocation(std::mt19937&) const override { return p_; }
    bool contains(double x, double y) const override { return x == p_.x && y == p_.y; }

  private:
    Point p_;
};

}  // namespace rt
