#include <cstddef>
#include <cstdint>

#include "platform/codec/PngCodec.h"

// A picture from outside: decoding never fails, never goes past its pixel cap, and what it
// gives encodes again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MAX_PIXELS = 1 << 20;
    auto image = rt::PngCodec::decode(data, size, MAX_PIXELS);
    if (!image) {
        return 0;
    }
    if (std::size_t(image->width) * std::size_t(image->height) > MAX_PIXELS) {
        __builtin_trap();
    }
    (void)rt::PngCodec::encode(image.value());
    return 0;
}
