#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

// Decoded pixels: rows top to bottom, each pixel 0xAARRGGBB with straight (not premultiplied)
// alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Most pixels (width * height) a decoder accepts unless told otherwise: 64 MB of ARGB.
inline constexpr std::size_t DEFAULT_MAX_PIXELS = std::size_t{4096} * 4096;

}  // namespace rt
