#include "platform/amf/DecodeLimits.h"

#include "platform/amf/AmfError.h"

namespace rt::amf {

void DecodeLimits::refuse(std::size_t elements) const {
    if (elements > maxElements) {
        throw AmfError("too many elements");
    }
    throw AmfError("too many bytes of text or data");
}

}  // namespace rt::amf
