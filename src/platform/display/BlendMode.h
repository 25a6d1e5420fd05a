#pragma once

#include <string_view>

namespace rt {

// How an object's pixels combine with what lies below it.
enum class BlendMode {
    NORMAL,
    LAYER,
    ADD,
    MULTIPLY,
    SCREEN,
    LIGHTEN,
    DARKEN,
    DIFFERENCE,
    OVERLAY,
    HARDLIGHT,
    ERASE,
    ALPHA,
};

// "normal", "add", "multiply", "hardlight" ...; an unknown name reads as NORMAL.
BlendMode blendModeFromName(std::string_view name);
std::string_view blendModeName(BlendMode mode);

}  // namespace rt
