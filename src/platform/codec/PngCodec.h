#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/Image.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt {

// PNG files to and from ARGB images.
class PngCodec {
  public:
    // Refuses, before allocating, an image of more than `maxPixels` pixels.
    static Result<Image> decode(const std::uint8_t* data, std::size_t size,
                                std::size_t maxPixels = DEFAULT_MAX_PIXELS);
    static Result<Image> decode(const ByteArray& bytes,
                                std::size_t maxPixels = DEFAULT_MAX_PIXELS) {
        return decode(bytes.data(), bytes.size(), maxPixels);
    }
    // An 8-bit RGBA PNG.
    static Result<ByteArray> encode(const Image& image);
};

}  // namespace rt
