#include <cstddef>
#include <cstdint>

#include "platform/codec/JpegCodec.h"

// A photo from outside: decoding never fails and never goes past its pixel cap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MAX_PIXELS = 1 << 20;
    auto image = rt::JpegCodec::decode(data, size, MAX_PIXELS);
    if (image && std::size_t(image->width) * std::size_t(image->height) > MAX_PIXELS) {
        __builtin_trap();
    }
    return 0;
}
