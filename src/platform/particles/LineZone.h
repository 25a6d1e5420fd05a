/*
 * Picks points on a segment by linear interpolation and tests whether a point lies on it.
 */
#pragma once

#include <cmath>

#include "platform/particles/Zone.h"

namespace rt {

// Uniform on the segment from a to b.
class LineZone : public Zone {
  public:
    LineZone(Point a, Point b) : a_(a), b_(b) {}
    Point getLocation(std::mt19937& random) const override {
        const double t = std::uniform_real_distribution<double>(0, 1)(random);
        return {a_.x + t * (b_.x - a_.x), a_.y + t * (b_.y - a_.y)};
    }
    bool contains(double x, double y) const override {
        const double cross = (b_.x - a_.x) * (y - a_.y) - (b_.y - a_.y) * (x - a_.x);
        const double dot = (x - a_.x) * (b_.x - a_.x) + (y - a_.y) * (b_.y - a_.y);
        const double len2 = (b_.x - a_.x) * (b_.x - a_.x) + (b_.y - a_.y) * (b_.y - a_.y);
        // cross is near 0 on the line through a and b, and dot runs from 0 at a to len2 at b. From
        // (0,0) to (10,0), the point (12,0) gives dot 120 over len2 100: outside.
        return std::abs(cross) < 1e-9 && dot >= 0 && dot <= len2;
    }

  private:
    Point a_, b_;
};

}  // namespace rt
