#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace rt {

// Display filters, drawn from the object's own rendering. Blur sizes are in stage pixels; the
// quality is the number of box-blur passes (1 to 3).
struct GlowFilter {
    std::uint32_t color = 0xFF0000;
    double alpha = 1;
    double blurX = 6, blurY = 6;
    double strength = 2;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
};

struct DropShadowFilter {
    double distance = 4;
    double angle = 45;  // degrees
    std::uint32_t color = 0x000000;
    double alpha = 1;
    double blurX = 4, blurY = 4;
    double strength = 1;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;
};

struct BlurFilter {
    double blurX = 4, blurY = 4;
    int quality = 1;
};

using Filter = std::variant<GlowFilter, DropShadowFilter, BlurFilter>;
using FilterList = std::vector<Filter>;

}  // namespace rt
