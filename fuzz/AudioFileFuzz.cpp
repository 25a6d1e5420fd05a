#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sound/StreamDecoder.h"

// Hostile downloads: the first byte picks the format and where the bytes split into two
// pieces; decoding must end, with or without an error, and never fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    auto format = data[0] & 1 ? rt::StreamDecoder::Format::M4A : rt::StreamDecoder::Format::MP3;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t split = bytes.size() * (data[0] >> 1) / 128;
    rt::StreamDecoder decoder(format);
    decoder.feed(bytes.substr(0, split));
    decoder.feed(bytes.substr(split));
    decoder.end();
    decoder.waitIdle(10000);
    (void)decoder.sound()->samples();
    return 0;
}
