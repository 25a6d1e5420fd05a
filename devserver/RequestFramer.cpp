/*
 * Finds where one HTTP request ends in the bytes read so far. No state is kept between calls:
 * frame() starts again at the first byte each time, so the caller asks again with a longer buffer.
 * It looks for the empty line, gathers from the header lines what decides the body's length, and
 * hands a chunked body to chunkedEnd(). Chunked encoding takes precedence over a Content-Length,
 * and a request with neither ends at its headers.
 */
#include "RequestFramer.h"

#include <cctype>
#include <cstdint>

namespace devserver {

namespace {

constexpr std::size_t MAX_CHUNK_LINE = 1024;

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A decimal length, or false when it is none or beyond `limit` (then `over` tells which).
bool decimal(std::string_view s, std::uint64_t limit, std::uint64_t& value, bool& over) {
    value = 0;
    over = false;
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Testing before the multiplication stops a long number early. With limit 100, "10000"
        // ends at its fifth digit, when value is already 1000; "1000" runs through and is caught
        // after the loop.
        if (value > limit) {
            over = true;
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    over = value > limit;
    return !over;
}

// Where a chunked body that starts at `at` ends; INCOMPLETE, TOO_LARGE or BAD otherwise.
RequestFramer::Kind chunkedEnd(std::string_view bytes, std::size_t at, std::size_t maxBody,
                               std::size_t& end) {
    std::uint64_t total = 0;
    while (true) {
        std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string_view::npos) {
            // A size line may wait for its end only up to MAX_CHUNK_LINE bytes, so one that never
            // ends is not buffered without bound.
            return bytes.size() - at > MAX_CHUNK_LINE ? RequestFramer::Kind::BAD
                                                      : RequestFramer::Kind::INCOMPLETE;
        }
        std::string_view line = bytes.substr(at, eol - at);
        // Whatever follows a ';' is ignored: "1A;x=y" announces a chunk of 26 bytes.
        line = trimmed(line.substr(0, line.find(';')));
        // 15 hex digits make at most 60 bits, so the sum below cannot overflow 64 bits. Leading
        // zeros count towards the 15.
        if (line.empty() || line.size() > 15) {
            return RequestFramer::Kind::BAD;
        }
        std::uint64_t size = 0;
        for (char c : line) {
            int digit = std::isxdigit(static_cast<unsigned char>(c))
                            ? (std::isdigit(static_cast<unsigned char>(c))
                                   ? c - '0'
                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                            : -1;
            if (digit < 0) {
                return RequestFramer::Kind::BAD;
            }
            size = size * 16 + static_cast<std::uint64_t>(digit);
        }
        total += size;
        // The announced size is what counts, so a body over the limit is refused before its data
        // has come.
        if (total > maxBody) {
            return RequestFramer::Kind::TOO_LARGE;
        }
        at = eol + 2;
        if (size == 0) {
            break;
        }
        // The 2 is the line end after the chunk's data. `at` lies just past a line end that was
        // found, so it is never beyond the buffer and the subtraction cannot wrap.
        if (bytes.size() - at < size + 2) {
            return RequestFramer::Kind::INCOMPLETE;
        }
        at += size + 2;
    }
    // Trailer lines, up to an empty one.
    while (true) {
        std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string_view::npos) {
            return bytes.size() - at > MAX_CHUNK_LINE ? RequestFramer::Kind::BAD
                                                      : RequestFramer::Kind::INCOMPLETE;
        }
        bool empty = eol == at;
        at = eol + 2;
        if (empty) {
            break;
        }
    }
    end = at;
    return RequestFramer::Kind::COMPLETE;
}

}  // namespace

RequestFramer::Frame RequestFramer::frame(std::string_view bytes, std::size_t maxHeaderBytes,
                                          std::size_t maxBodyBytes) {
    Frame f;
    std::size_t blank = bytes.find("\r\n\r\n");
    if (blank == std::string_view::npos || blank + 4 > maxHeaderBytes) {
        // Without an empty line the bytes read so far are measured, with one the whole header
        // block. Only an unfinished block within the limit may wait for more.
        f.kind = (blank == std::string_view::npos ? bytes.size() : blank + 4) > maxHeaderBytes
                     ? Kind::BAD
                     : Kind::INCOMPLETE;
        return f;
    }
    f.headerBytes = blank + 4;
    bool chunked = false;
    bool sawEncoding = false;
    bool hasLength = false;
    std::uint64_t length = 0;
    // Header lines, after the request line.
    std::size_t at = bytes.find("\r\n") + 2;
    // The last header line's own line end starts at `blank`, so the walk stops at blank + 2. In
    // "GET / HTTP/1.1\r\n\r\n" both `at` and blank + 2 are 16, and the loop does not run.
    while (at < blank + 2) {
        std::size_t eol = bytes.find("\r\n", at);
        std::string_view line = bytes.substr(at, eol - at);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = line.substr(0, colon);
            std::string_view value = trimmed(line.substr(colon + 1));
            if (sameWord(name, "Content-Length")) {
                std::uint64_t n = 0;
                bool over = false;
                if (!decimal(value, maxBodyBytes, n, over)) {
                    f.kind = over ? Kind::TOO_LARGE : Kind::BAD;
                    return f;
                }
                // A repeated Content-Length is accepted when it says the same; two different
                // lengths would leave the end of the request open.
                if (hasLength && n != length) {
                    f.kind = Kind::BAD;
                    return f;
                }
                hasLength = true;
                length = n;
            } else if (sameWord(name, "Transfer-Encoding") && !sawEncoding) {
                // The parser behind reads the first one only.
                sawEncoding = true;
                chunked = sameWord(value, "chunked");
            } else if (sameWord(name, "Expect") && sameWord(value, "100-continue")) {
                f.expectsContinue = true;
                f.expectAt = at;
                // The line end is included, so cutting these bytes out leaves a well-formed header
                // block. f.length still counts them.
                f.expectBytes = eol + 2 - at;
            }
        }
        at = eol + 2;
    }
    std::size_t end = f.headerBytes;
    if (chunked) {
        f.kind = chunkedEnd(bytes, f.headerBytes, maxBodyBytes, end);
        if (f.kind != Kind::COMPLETE) {
            return f;
        }
    } else if (hasLength) {
        if (bytes.size() - f.headerBytes < length) {
            // The kind is still INCOMPLETE here, but headerBytes and the Expect fields are already
            // set, so the caller can act on them before the body arrives.
            return f;
        }
        end = f.headerBytes + static_cast<std::size_t>(length);
    }
    f.kind = Kind::COMPLETE;
    f.length = end;
    return f;
}

}  // namespace devserver
