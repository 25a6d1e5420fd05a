#pragma once

#include <string>

#include "platform/core/Value.h"

namespace devserver {

class DevServer;
class DevState;

// POST /__control: how tests steer the server (see README.md). Loopback peers only.
class ControlArea {
  public:
    static constexpr const char* PATH = "/__control";

    static void install(DevServer& server);
    // Applies one command object; an error text when it is not understood (nothing applied).
    static std::string apply(const rt::Value& command, DevState& state);
};

}  // namespace devserver
