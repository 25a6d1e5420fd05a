#pragma once

#include <string>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"

namespace velto {

// The command and parameters of an extension response, whatever form it came in.
struct ExtensionMessage {
    std::string command;
    // JSON: its "params"; delimited strings: the fields after the room; XML: the whole data.
    rt::Value params;

    static ExtensionMessage read(const rt::Value& data, rt::XtProtocol protocol);
};

}  // namespace velto
