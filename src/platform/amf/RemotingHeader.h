#pragma once

#include <string>

#include "platform/core/Value.h"

namespace rt::amf {

// One header of a remoting packet, such as a session credential.
struct RemotingHeader {
    std::string name;
    // The receiver must fail the request when it does not understand the header.
    bool mustUnderstand = false;
    rt::Value value;
};

}  // namespace rt::amf
