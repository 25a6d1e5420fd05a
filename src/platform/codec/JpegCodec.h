#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/Image.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt {

// JPEG files to and from ARGB images (alpha is dropped on encoding, opaque on decoding).
class JpegCodec {
  public:
    // Refuses, before allocating, an image of more than `maxPixels` pixels; a file cut short
    // is an error, not a grey-filled picture.
    static Result<Image> decode(const std::uint8_t* data, std::size_t size,
                                std::size_t maxPixels = DEFAULT_MAX_PIXELS);
    static Result<Image> decode(const ByteArray& bytes,
                                std::size_t maxPixels = DEFAULT_MAX_PIXELS) {
        return decode(bytes.data(), bytes.size(), maxPixels);
    }
    // `quality` from 1 to 100.
    static Result<ByteArray> encode(const Image& image, int quality = 80);
};

}  // namespace rt
