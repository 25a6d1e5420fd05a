/*
 * Applies a colour transform to one packed ARGB pixel, channel by channel.
 */
#include "platform/display/ColorTransform.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {
// The clamp keeps the result within its byte when shifted into place: 200 * 1.5 + 10 = 310 gives
// 255.
std::uint32_t channel(std::uint32_t v, double mul, double off) {
    double r = std::round(v * mul + off);
    return std::uint32_t(std::clamp(r, 0.0, 255.0));
}
}  // namespace

std::uint32_t ColorTransform::apply(std::uint32_t argb) const {
    return channel(argb >> 24, alphaMultiplier, alphaOffset) << 24 |
           channel((argb >> 16) & 0xFF, redMultiplier, redOffset) << 16 |
           channel((argb >> 8) & 0xFF, greenMultiplier, greenOffset) << 8 |
           channel(argb & 0xFF, blueMultiplier, blueOffset);
}

}  // namespace rt
