/*
 * Picks random points in a ring around a centre and tests whether a point lies in it; an inner
 * radius of 0 makes it a full disc.
 */
#include "platform/particles/DiscZone.h"

#include <cmath>
#include <numbers>

namespace rt {

DiscZone::DiscZone(Point centre, double outerRadius, double innerRadius)
    : centre_(centre), outer_(outerRadius), inner_(innerRadius) {}

Point DiscZone::getLocation(std::mt19937& random) const {
    std::uniform_real_distribution<double> unit(0, 1);
    // The first draw sets the direction, the second the distance: with radii 0 and 10, a second
    // draw of 0.25 gives r = 5.
    const double angle = unit(random) * 2 * std::numbers::pi;
    // Uniform over the area: the radius follows the square root between the two radii.
    const double r =
        std::sqrt(inner_ * inner_ + unit(random) * (outer_ * outer_ - inner_ * inner_));
    return {centre_.x + r * std::cos(angle), centre_.y + r * std::sin(angle)};
}

bool DiscZone::contains(double x, double y) const {
    const double dx = x - centre_.x, dy = y - centre_.y;
    const double d2 = dx * dx + dy * dy;
    return d2 <= outer_ * outer_ && d2 >= inner_ * inner_;
}

}  // namespace rt
