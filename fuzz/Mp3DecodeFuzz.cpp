#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sound/Mp3Decoder.h"

// A sound file, whole and as a download delivers it in pieces: decoding never fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)rt::Mp3Decoder::decode(bytes);
    rt::Mp3Decoder stream;
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
        if (!stream.feed(bytes.substr(at, 97))) {
            break;
        }
        (void)stream.takeSamples();
    }
    return 0;
}
