#pragma once

#include <cstddef>
#include <string_view>

namespace devserver {

// Where an HTTP request read so far ends, so that a connection is handed to a worker only once
// its request is whole: the header block up to its empty line, then the body its Content-Length
// or its chunks announce. It frames as the HTTP parser behind it reads, so that a worker never
// waits for a byte.
class RequestFramer {
  public:
    enum class Kind {
        INCOMPLETE,  // more bytes are needed
        COMPLETE,    // `length` bytes hold one whole request
        TOO_LARGE,   // the body is over the limit (413)
        BAD,         // the headers are over their limit or cannot be framed (400)
    };
    struct Frame {
        Kind kind = Kind::INCOMPLETE;
        // Bytes up to and with the header block's empty line, once it has come.
        std::size_t headerBytes = 0;
        std::size_t length = 0;
        // The client waits for "100 Continue" before it sends the body.
        bool expectsContinue = false;
        // The Expect header's line, to take out before the request is handed over.
        std::size_t expectAt = 0;
        std::size_t expectBytes = 0;
    };

    static Frame frame(std::string_view bytes, std::size_t maxHeaderBytes,
                       std::size_t maxBodyBytes);
};

}  // namespace devserver
