#pragma once

#include <optional>
#include <string>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/core/Value.h"

namespace devserver {

class DevState;

// One remoting call as its handler sees it.
struct RemotingCall {
    // The method without the service prefix: "ping" for "QBELL_SVC.ping".
    std::string method;
    rt::Array args;
    // The user of the session key, when the key is known.
    std::optional<double> userId;
    DevState& state;
    const rt::amf::RemotingEnvelope& packet;
};

}  // namespace devserver
