#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/amf/DecodeLimits.h"
#include "platform/amf/RemotingHeader.h"
#include "platform/amf/RemotingMessage.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt::amf {

// One remoting packet as POSTed to a gateway (content type application/x-amf) and answered by
// it: a version, headers and messages, each value in AMF0. With version 3 the values are
// written in AMF3 behind the switch marker: a call's argument list as an AMF0 strict array of
// switched items, anything else (header values, reply bodies) as one switched value. The AMF3
// reference tables start afresh for each header value and each body.
class RemotingEnvelope {
  public:
    static constexpr std::string_view CONTENT_TYPE = "application/x-amf";

    std::uint16_t version = 3;
    std::vector<RemotingHeader> headers;
    std::vector<RemotingMessage> messages;

    // A packet with one call: `target` is "Service.method", `responseUri` "/1", "/2" ...
    static RemotingEnvelope request(std::string target, std::string responseUri, rt::Array args,
                                    std::vector<RemotingHeader> headers = {});
    // A packet with one reply to the call `responseUri`: a result, or a status (a fault).
    static RemotingEnvelope reply(std::string_view responseUri, rt::Value value,
                                  bool fault = false);

    std::vector<std::uint8_t> encode() const;
    // The length fields are not trusted: each value is parsed where it starts. Bytes after the
    // last message are ignored.
    static Result<RemotingEnvelope> decode(const std::uint8_t* data, std::size_t size,
                                           DecodeLimits limits = {});
    static Result<RemotingEnvelope> decode(const std::vector<std::uint8_t>& data,
                                           DecodeLimits limits = {}) {
        return decode(data.data(), data.size(), limits);
    }

    // The first header of that name, or null.
    const RemotingHeader* header(std::string_view name) const;
    // The reply to the call `responseUri` ("/1"), or null.
    const RemotingMessage* replyTo(std::string_view responseUri) const;
};

}  // namespace rt::amf
