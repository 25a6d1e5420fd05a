/*
 * Reads AMF0 values in a row until the input ends or a read fails, and traps if a value, once
 * encoded, does not decode again.
 */
#include <cstddef>
#include <cstdint>

#include "platform/amf/Amf0Reader.h"
#include "platform/amf/Amf0Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::amf::Amf0Reader reader(data, size);
    while (!reader.atEnd()) {
        auto r = reader.read();
        if (!r) {
            break;
        }
        auto again = rt::amf::Amf0Reader::decode(rt::amf::Amf0Writer::encode(r.value()));
        if (!again) {
            __builtin_trap();
        }
        (void)r.value().toJson();
    }
    return 0;
}
