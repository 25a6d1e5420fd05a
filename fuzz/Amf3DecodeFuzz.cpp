#include <cstddef>
#include <cstdint>

#include "platform/amf/Amf3Reader.h"
#include "platform/amf/Amf3Writer.h"

// Values in a row, as a spectrum header or a body of switched values holds them; whatever reads
// must write back into bytes that read again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::amf::Amf3Reader reader(data, size);
    rt::amf::Amf3Writer writer;
    while (!reader.atEnd()) {
        auto r = reader.read();
        if (!r) {
            break;
        }
        auto again = rt::amf::Amf3Reader::decode(rt::amf::Amf3Writer::encode(r.value()));
        if (!again) {
            __builtin_trap();
        }
        writer.write(r.value());
    }
    return 0;
}
