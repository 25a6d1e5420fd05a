/*
 * Holds a single colour and opacity in a fixed range and calls changed() when either really moves.
 * Text properties go through the same setters, so they get the same limits and the same notice.
 */
#include "platform/three/ColorMaterial.h"

#include <algorithm>

#include "platform/three/PropertyText.h"

namespace rt {

std::shared_ptr<ColorMaterial> ColorMaterial::create(std::uint32_t fillColor, double fillAlpha) {
    return std::shared_ptr<ColorMaterial>(new ColorMaterial(fillColor, fillAlpha));
}

ColorMaterial::ColorMaterial(std::uint32_t fillColor, double fillAlpha)
    : Material(Kind::COLOR),
      fillColor_(fillColor & 0xFFFFFF),
      fillAlpha_(std::clamp(fillAlpha, 0.0, 1.0)) {}

void ColorMaterial::setFillColor(std::uint32_t rgb) {
    // The masked value is compared, so 0xFF112233 against a stored 0x112233 is no change.
    if ((rgb & 0xFFFFFF) != fillColor_) {
        fillColor_ = rgb & 0xFFFFFF;
        changed();
    }
}

void ColorMaterial::setFillAlpha(double a) {
    a = std::clamp(a, 0.0, 1.0);
    if (a != fillAlpha_) {
        fillAlpha_ = a;
        changed();
    }
}

bool ColorMaterial::setProperty(std::string_view name, std::string_view value) {
    if (name != "fillColor" && name != "fillAlpha") {
        return Material::setProperty(name, value);
    }
    double v = 0;
    // A value that is no number returns false and leaves the material as it was.
    if (!PropertyText::number(value, v)) {
        return false;
    }
    if (name == "fillColor") {
        setFillColor(std::uint32_t(std::uint64_t(v) & 0xFFFFFF));
    } else {
        setFillAlpha(v);
    }
    return true;
}

}  // namespace rt
