#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

// How the tunnel reads one HTTP answer of its server: the head, the body whole or in chunks,
// and the messages a body holds, one a line.
class HttpTunnelReply {
  public:
    struct Head {
        bool complete = false;
        int status = 0;
        // -1 when the answer gives none (or one that is not a number of bytes).
        long long contentLength = -1;
        bool chunked = false;
        std::size_t bodyStart = 0;
    };

    // The head of what has arrived so far; `complete` is false until its blank line.
    static Head parseHead(std::string_view response);
    // True once the answer holds as many body bytes as its length says.
    static bool hasWholeBody(std::string_view response);
    // The body of a finished answer, or false with the reason in `body`.
    static bool body(std::string_view response, std::string& body);
    // The body of a chunked answer; false while incomplete or malformed.
    static bool dechunk(std::string_view in, std::string& out);
    // Calls `message` for every non-empty line ended by a line break, until it returns false.
    static void forEachMessage(std::string_view body,
                               const std::function<bool(std::string_view)>& message);
};

}  // namespace rt
