// Feeds arbitrary bytes to the real-time client's decoder: framing, XML and JSON system and
// extension messages, string messages with two separators, and the object codec on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/realtime/DataObjectCodec.h"
#include "platform/realtime/RealtimeClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    for (const char* separator : {"%", "|"}) {
        rt::RealtimeClient client;
        client.setMaxMessageSize(64 * 1024);
        client.setRawProtocolSeparator(separator);
        std::size_t events = 0;
        client.onEvent.add([&](const std::string&, const rt::Value& v) { events += v.size(); });
        client.feed(bytes, size);
        // The same bytes as one message each way the framer could have cut them.
        client.handleMessage(std::string_view(bytes, size));
    }
    rt::DataObjectCodec::deserialize(std::string_view(bytes, size));
    return 0;
}
