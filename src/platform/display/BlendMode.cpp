/*
 * Translates between blend modes and their lower-case names by a linear search of one shared
 * table, so both directions agree.
 */
#include "platform/display/BlendMode.h"

#include <array>
#include <utility>

namespace rt {

namespace {
// The size is fixed at 12: a new mode needs a row and a larger count, or its name reads as NORMAL
// and it is written as "normal".
constexpr std::array<std::pair<BlendMode, std::string_view>, 12> NAMES = {{
    {BlendMode::NORMAL, "normal"},
    {BlendMode::LAYER, "layer"},
    {BlendMode::ADD, "add"},
    {BlendMode::MULTIPLY, "multiply"},
    {BlendMode::SCREEN, "screen"},
    {BlendMode::LIGHTEN, "lighten"},
    {BlendMode::DARKEN, "darken"},
    {BlendMode::DIFFERENCE, "difference"},
    {BlendMode::OVERLAY, "overlay"},
    {BlendMode::HARDLIGHT, "hardlight"},
    {BlendMode::ERASE, "erase"},
    {BlendMode::ALPHA, "alpha"},
}};
}  // namespace

BlendMode blendModeFromName(std::string_view name) {
    for (auto& [mode, n] : NAMES) {
        if (n == name) {
            return mode;
        }
    }
    return BlendMode::NORMAL;
}

std::string_view blendModeName(BlendMode mode) {
    for (auto& [m, n] : NAMES) {
        if (m == mode) {
            return n;
        }
    }
    return "normal";
}

}  // namespace rt
