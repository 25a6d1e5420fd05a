/*
 * Names the limit a failed charge() broke: elements first, then bytes, and memory when neither of
 * those two was exceeded.
 */
#include "platform/amf/DecodeLimits.h"

#include "platform/amf/AmfError.h"

namespace rt::amf {

void DecodeLimits::refuse(std::size_t elements, std::size_t bytes) const {
    if (elements > maxElements) {
        throw AmfError("too many elements");
    }
    if (bytes > maxBytes) {
        throw AmfError("too many bytes of text or data");
    }
    throw AmfError("values too large for their packet");
}

}  // namespace rt::amf
