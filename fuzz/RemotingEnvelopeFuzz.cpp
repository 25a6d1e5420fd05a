/*
 * Decodes a remoting packet from arbitrary bytes, reads its messages, then encodes it and checks
 * that the result decodes again.
 */
#include <cstddef>
#include <cstdint>

#include "platform/amf/RemotingEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = rt::amf::RemotingEnvelope::decode(data, size);
    if (!r) {
        return 0;
    }
    for (const auto& m : r->messages) {
        (void)m.callUri();
        (void)m.body.toJson();
    }
    auto again = rt::amf::RemotingEnvelope::decode(r->encode());
    // Message and header counts must match; their contents are not compared.
    if (!again || again->messages.size() != r->messages.size() ||
        again->headers.size() != r->headers.size()) {
        __builtin_trap();
    }
    return 0;
}
