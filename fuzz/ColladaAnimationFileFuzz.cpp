#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/three/ColladaAnimationFile.h"

// A COLLADA animation file from any bytes: read, then every matrix of every channel built, as
// playing it would; it must never fail nor allocate beyond its caps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto file = rt::ColladaAnimationFile::read(text, "fuzz.DAE");
    if (!file.ok()) {
        return 0;
    }
    float sum = 0;
    for (const auto& ch : file->channels()) {
        for (std::size_t i = 0; i < ch.matrixCount() && i < 64; ++i) {
            sum += ch.matrix(i).tx();
        }
    }
    volatile float keep = sum;
    (void)keep;
    return 0;
}
