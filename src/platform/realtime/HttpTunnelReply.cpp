/*
 * Reads raw HTTP answers out of a buffer and keeps no state between calls, so each call to
 * hasWholeBody or body parses the head again. Both build on parseHead: the first tells whether a
 * counted body has arrived in full, the second checks the status and yields the body, through
 * dechunk when it came in chunks. forEachMessage then cuts such a body into lines. A chunked
 * answer, or one without a usable length, makes hasWholeBody false.
 */
#include "platform/realtime/HttpTunnelReply.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace rt {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A decimal length, or -1 for anything else (a sign, other characters, out of range).
long long lengthOf(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // Eighteen digits give at most 10^18 - 1, which fits a long long, so the loop below cannot
    // overflow.
    if (text.empty() || text.size() > 18) {
        return -1;
    }
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

HttpTunnelReply::Head HttpTunnelReply::parseHead(std::string_view r) {
    Head p;
    auto end = r.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        return p;
    }
    p.complete = true;
    p.bodyStart = end + 4;
    // Found in any case, since the blank line itself starts with a line break. With no header
    // lines lineEnd equals end, pos starts beyond it and the loop does not run.
    auto lineEnd = r.find("\r\n");
    std::string_view status = r.substr(0, lineEnd);
    auto sp = status.find(' ');
    if (sp != std::string_view::npos) {
        std::string_view code = status.substr(sp + 1, 3);
        // "HTTP/1.1 200 OK" gives the code "200" and 2 * 100 + 0 + 0. Anything but three digits
        // gives 0, which body() refuses as a status below 200.
        p.status = code.size() == 3 && std::isdigit(static_cast<unsigned char>(code[0])) &&
                           std::isdigit(static_cast<unsigned char>(code[1])) &&
                           std::isdigit(static_cast<unsigned char>(code[2]))
                       ? (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0')
                       : 0;
    }
    std::size_t pos = lineEnd + 2;
    while (pos < end) {
        auto next = r.find("\r\n", pos);
        std::string_view line = r.substr(pos, next - pos);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name = lower(line.substr(0, colon));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            if (name == "content-length") {
                p.contentLength = lengthOf(value);
            } else if (name == "transfer-encoding" &&
                       lower(value).find("chunked") != std::string::npos) {
                p.chunked = true;
            }
        }
        pos = next + 2;
    }
    return p;
}

bool HttpTunnelReply::hasWholeBody(std::string_view response) {
    Head head = parseHead(response);
    // Once the head is complete, bodyStart is at most the size, so the subtraction cannot wrap;
    // the order of the tests matters for that.
    return head.complete && !head.chunked && head.contentLength >= 0 &&
           response.size() - head.bodyStart >= static_cast<std::size_t>(head.contentLength);
}

bool HttpTunnelReply::body(std::string_view response, std::string& result) {
    Head head = parseHead(response);
    if (!head.complete) {
        result = "no answer";
        return false;
    }
    if (head.status < 200 || head.status >= 300) {
        result = "HTTP status " + std::to_string(head.status);
        return false;
    }
    std::string_view body = response.substr(head.bodyStart);
    if (head.chunked) {
        if (!dechunk(body, result)) {
            result = "malformed answer";
            return false;
        }
        return true;
    }
    if (head.contentLength >= 0 && body.size() > static_cast<std::size_t>(head.contentLength)) {
        body = body.substr(0, static_cast<std::size_t>(head.contentLength));
    }
    result = std::string(body);
    return true;
}

// With "4\r\nabcd\r\n0\r\n\r\n" the first size is 4 and its data starts at 3; pos then moves to 3
// + 4 + 2 = 9, where the size 0 ends the body. On false, out may hold the chunks read so far.
bool HttpTunnelReply::dechunk(std::string_view in, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (true) {
        auto lineEnd = in.find("\r\n", pos);
        if (lineEnd == std::string_view::npos) {
            return false;
        }
        std::string sizeText(in.substr(pos, lineEnd - pos));
        char* endp = nullptr;
        errno = 0;
        // Parsing stops at the first character that is not a hex digit, so an extension after the
        // size, as in "1a;x=y", is ignored.
        unsigned long long size = std::strtoull(sizeText.c_str(), &endp, 16);
        if (endp == sizeText.c_str() || errno == ERANGE) {
            return false;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            return true;
        }
        // Compared with what is left rather than as pos + size, which a huge size could wrap round
        // to a small number.
        if (size > in.size() - pos) {
            return false;
        }
        out.append(in.substr(pos, size));
        pos += size + 2;
        if (pos > in.size()) {
            return false;
        }
    }
}

void HttpTunnelReply::forEachMessage(std::string_view body,
                                     const std::function<bool(std::string_view)>& message) {
    std::size_t pos = 0;
    while (true) {
        auto nl = body.find('\n', pos);
        // The text after the last line break is not a message: each one ends with its break.
        if (nl == std::string_view::npos) {
            return;
        }
        std::string_view line = body.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = nl + 1;
        if (!line.empty() && !message(line)) {
            return;
        }
    }
}

}  // namespace rt
