// Feeds arbitrary bytes to the HTTP tunnel's reading of its server's answers: the head as it
// arrives, the body whole or chunked, the session handshake and the messages of a body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/realtime/HttpTunnelReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every cut the socket could have made, as the tunnel reads after each arrival.
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 1 + bytes.size() / 16) {
        rt::HttpTunnelReply::parseHead(bytes.substr(0, cut));
        rt::HttpTunnelReply::hasWholeBody(bytes.substr(0, cut));
    }
    std::string body;
    std::size_t total = 0;
    if (rt::HttpTunnelReply::body(bytes, body)) {
        rt::HttpTunnelReply::forEachMessage(body, [&](std::string_view line) {
            total += line.size();
            return true;
        });
    }
    std::string out;
    rt::HttpTunnelReply::dechunk(bytes, out);
    rt::HttpTunnelReply::forEachMessage(bytes, [&](std::string_view line) {
        total += line.size();
        return total < (1u << 20);
    });
    return 0;
}
