#include "platform/amf/DecodeLimits.h"

#include "platform/amf/AmfError.h"

namespace rt::amf {

void DecodeLimits::charge(std::size_t elements, std::size_t bytes) {
    if (elements > maxElements) {
        throw AmfError("too many elements");
    }
    if (bytes > maxBytes) {
        throw AmfError("too many bytes of text or data");
    }
    maxElements -= elements;
    maxBytes -= bytes;
}

}  // namespace rt::amf
