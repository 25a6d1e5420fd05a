#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "music/Spectrum.h"

// Hostile spectrum bodies, raw and wrapped in zlib so that the header and frame reader see
// the bytes too: decoding and lookups must never fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velto::Spectrum spectrum;
    spectrum.decode(rt::ByteArray(data, data + size));
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    rt::ByteArray packed(packedSize);
    if (compress(packed.data(), &packedSize, data, static_cast<uLong>(size)) == Z_OK) {
        packed.resize(packedSize);
        spectrum.decode(packed);
    }
    for (double t : {-1.0, 0.0, 0.05, 0.5, 1.0, 1e9}) {
        (void)spectrum.getData(t, true, 1);
    }
    return 0;
}
