#include <cstddef>
#include <cstdint>

#include "platform/codec/ZipReader.h"

// An item library as downloaded: listing and reading every entry must never fail, and no entry
// may come out larger than the cap it is read with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t CAP = 1 << 20;
    auto zip = rt::ZipReader::open(rt::ByteArray(data, data + size));
    if (!zip) {
        return 0;
    }
    for (std::size_t i = 0; i < zip->entries().size() && i < 64; ++i) {
        auto bytes = zip->read(i, CAP);
        if (bytes && bytes->size() > CAP) {
            __builtin_trap();
        }
        (void)zip->find(zip->entries()[i].name);
    }
    return 0;
}
