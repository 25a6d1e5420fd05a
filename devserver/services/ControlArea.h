#pragma once

#include <optional>
#include <string>

#include <httplib.h>

#include "platform/core/Value.h"

namespace devserver {

class DevServer;
class DevState;

// POST /__control: how tests steer the server (see README.md). Loopback peers only, with a JSON
// body and no Origin but this server's own.
class ControlArea {
  public:
    static constexpr const char* PATH = "/__control";

    static void install(DevServer& server);
    // Applies one command object; an error text when it is not understood (nothing applied).
    static std::string apply(const rt::Value& command, DevState& state);
    // The status that refuses a request to a control endpoint, none when it may go on. A web
    // page in the developer's browser can post plain text anywhere, but JSON only to its own
    // origin (and it names that origin).
    static std::optional<int> refusal(const httplib::Request& request, const DevServer& server);
};

}  // namespace devserver
