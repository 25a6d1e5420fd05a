#pragma once

#include <cstdint>

namespace rt {

// Per-channel multipliers and offsets (offsets in 0..255) applied to an object's colours.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    // Replaces the colours by one RGB colour while keeping the transparency.
    static ColorTransform tint(std::uint32_t rgb) {
        return {
            0, 0, 0, 1, double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF),
            0};
    }
    // This transform applied after `inner`.
    ColorTransform concat(const ColorTransform& inner) const {
        return {redMultiplier * inner.redMultiplier,
                greenMultiplier * inner.greenMultiplier,
                blueMultiplier * inner.blueMultiplier,
                alphaMultiplier * inner.alphaMultiplier,
                redOffset + redMultiplier * inner.redOffset,
                greenOffset + greenMultiplier * inner.greenOffset,
                blueOffset + blueMultiplier * inner.blueOffset,
                alphaOffset + alphaMultiplier * inner.alphaOffset};
    }
    bool isIdentity() const {
        return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 &&
               alphaMultiplier == 1 && redOffset == 0 && greenOffset == 0 && blueOffset == 0 &&
               alphaOffset == 0;
    }
    // Transforms one unpremultiplied ARGB pixel.
    std::uint32_t apply(std::uint32_t argb) const;
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace rt
