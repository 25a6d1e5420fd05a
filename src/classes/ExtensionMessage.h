#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"

namespace velto {

// The command and parameters of an extension response, whatever form it came in.
struct ExtensionMessage {
    std::string command;
    // JSON: its "params"; delimited strings: the fields after the room; XML: the whole data.
    rt::Value params;

    static ExtensionMessage read(const rt::Value& data, rt::XtProtocol protocol);

    // Hands every extension response of `client` to `onResponse` and logs under `owner` the
    // client's other events but those in `handled`.
    static void listen(rt::RealtimeClient& client, const std::string& owner,
                       std::function<void(const rt::Value& data, rt::XtProtocol)> onResponse,
                       std::vector<std::string> handled);
};

}  // namespace velto
