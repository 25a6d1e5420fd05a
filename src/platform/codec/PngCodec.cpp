/*
 * Converts between PNG bytes and ARGB pixels through libpng's simplified png_image interface.
 * Decoding reads the header, checks the dimensions and then fills the image in one call; encoding
 * runs the writer twice, once to measure and once to store. libpng reports failure by return value
 * and leaves the text in png.message.
 */
#include "platform/codec/PngCodec.h"

#include <png.h>

#include <bit>

namespace rt {

// The pixel 0xFF112233 lies in memory as 33 22 11 FF, which is B, G, R, A, so libpng can work on
// the vector directly.
static_assert(std::endian::native == std::endian::little,
              "BGRA bytes are read as 0xAARRGGBB words");

Result<Image> PngCodec::decode(const std::uint8_t* data, std::size_t size, std::size_t maxPixels) {
    if (!data || size == 0) {
        return Result<Image>::fail("png: no data");
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        return Result<Image>::fail(std::string("png: ") + png.message);
    }
    const std::uint64_t pixels = std::uint64_t{png.width} * png.height;
    if (png.width == 0 || png.height == 0 || pixels > maxPixels) {
        png_image_free(&png);
        return Result<Image>::fail("png: image too large (" + std::to_string(png.width) + "x" +
                                   std::to_string(png.height) + ")");
    }
    // Set between the two read calls: libpng then converts palette, grey or 16-bit files to 8-bit
    // BGRA while reading.
    png.format = PNG_FORMAT_BGRA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return Result<Image>::fail("png: " + message);
    }
    return Result<Image>::ok(std::move(image));
}

Result<ByteArray> PngCodec::encode(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return Result<ByteArray>::fail("png: bad image");
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng goes through the encoding just to count the bytes, which tells
    // how large `out` has to be.
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
        return Result<ByteArray>::fail(std::string("png: ") + png.message);
    }
    ByteArray out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        return Result<ByteArray>::fail(std::string("png: ") + png.message);
    }
    out.resize(size);
    return Result<ByteArray>::ok(std::move(out));
}

}  // namespace rt
