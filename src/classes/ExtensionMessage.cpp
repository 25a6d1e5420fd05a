/*
 * Brings extension responses in their three forms to one command and one parameter value, and
 * wires a client so that responses reach a handler while its other events are logged.
 */
#include "classes/ExtensionMessage.h"

#include "utils/Log.h"

namespace velto {

ExtensionMessage ExtensionMessage::read(const rt::Value& data, rt::XtProtocol protocol) {
    ExtensionMessage m;
    if (protocol == rt::XtProtocol::Str) {
        m.command = data[1].isNullish() ? "" : data[1].toString();
        m.params = rt::Value::array();
        const auto& items = data.asArray();
        // Parameters start at field 3 and field 1 is the command: ["x", "buzz", "5", "a", "b"]
        // gives "buzz" with ["a", "b"]. With three fields or fewer the array stays empty.
        for (std::size_t i = 3; i < items.size(); ++i) {
            m.params.push(items[i]);
        }
        return m;
    }
    m.command = data["_cmd"].isNullish() ? "" : data["_cmd"].toString();
    m.params = protocol == rt::XtProtocol::Json ? data["params"] : data;
    return m;
}

void ExtensionMessage::listen(rt::RealtimeClient& client, const std::string& owner,
                              std::function<void(const rt::Value&, rt::XtProtocol)> onResponse,
                              std::vector<std::string> handled) {
    client.onExtensionResponse.add([onResponse = std::move(onResponse)](
                                       const std::string&, const rt::Value& data,
                                       rt::XtProtocol protocol) { onResponse(data, protocol); });
    // Responses already have their own handler above, so their event name joins the ones the log
    // skips.
    handled.push_back("onExtensionResponse");
    client.onEvent.add(
        [owner, handled = std::move(handled)](const std::string& type, const rt::Value& params) {
            for (const std::string& h : handled) {
                if (type == h) {
                    return;
                }
            }
            Log::info("[" + owner + "::onEvent]", type, params.toJson());
        });
}

}  // namespace velto
