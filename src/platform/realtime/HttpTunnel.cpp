#include "platform/realtime/HttpTunnel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/Clock.h"

namespace rt {

namespace {

double now() {
    return Clock::current().now();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

struct ParsedResponse {
    bool headersDone = false;
    int status = 0;
    long long contentLength = -1;
    bool chunked = false;
    std::size_t bodyStart = 0;
};

ParsedResponse parseHead(const std::string& r) {
    ParsedResponse p;
    auto end = r.find("\r\n\r\n");
    if (end == std::string::npos) {
        return p;
    }
    p.headersDone = true;
    p.bodyStart = end + 4;
    auto lineEnd = r.find("\r\n");
    std::string_view status(r.data(), lineEnd);
    auto sp = status.find(' ');
    if (sp != std::string_view::npos) {
        p.status = std::atoi(std::string(status.substr(sp + 1, 3)).c_str());
    }
    std::size_t pos = lineEnd + 2;
    while (pos < end) {
        auto next = r.find("\r\n", pos);
        std::string_view line(r.data() + pos, next - pos);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name = lower(line.substr(0, colon));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            if (name == "content-length") {
                p.contentLength = std::atoll(std::string(value).c_str());
            } else if (name == "transfer-encoding" &&
                       lower(value).find("chunked") != std::string::npos) {
                p.chunked = true;
            }
        }
        pos = next + 2;
    }
    return p;
}

// The body of a chunked answer; false while incomplete or malformed.
bool dechunk(std::string_view in, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (true) {
        auto lineEnd = in.find("\r\n", pos);
        if (lineEnd == std::string_view::npos) {
            return false;
        }
        std::string sizeText(in.substr(pos, lineEnd - pos));
        char* endp = nullptr;
        unsigned long long size = std::strtoull(sizeText.c_str(), &endp, 16);
        if (endp == sizeText.c_str()) {
            return false;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            return true;
        }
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

}  // namespace

std::string HttpTunnel::urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void HttpTunnel::setPollSpeed(double ms) {
    pollSpeed_ = std::clamp(ms, 0.0, 10000.0);
}

void HttpTunnel::open(const std::string& host, int port) {
    close();
    host_ = host;
    port_ = port;
    active_ = true;
    start(Exchange::Kind::Connect, "connect");
}

void HttpTunnel::close() {
    ++generation_;
    bool hadSession = !sessionId_.empty();
    std::string bye = sessionId_ + "disconnect";
    exchanges_.clear();
    dataQueue_.clear();
    dataInFlight_ = false;
    pollInFlight_ = false;
    pollDueAt_ = -1;
    sessionId_.clear();
    active_ = false;
    if (hadSession) {
        start(Exchange::Kind::Bye, bye);
    }
}

void HttpTunnel::send(std::string_view payload) {
    if (!isOpen()) {
        return;
    }
    dataQueue_.emplace_back(sessionId_ + std::string(payload));
    startNextData();
}

void HttpTunnel::startNextData() {
    if (dataInFlight_ || dataQueue_.empty()) {
        return;
    }
    std::string payload = std::move(dataQueue_.front());
    dataQueue_.pop_front();
    dataInFlight_ = true;
    start(Exchange::Kind::Data, std::move(payload));
}

void HttpTunnel::start(Exchange::Kind kind, std::string payload) {
    auto e = std::make_unique<Exchange>();
    e->kind = kind;
    std::string form = "sfsHttp=" + urlEncode(payload);
    e->body = "POST " + std::string(PATH) + " HTTP/1.1\r\nHost: " + host_ + ":" +
              std::to_string(port_) +
              "\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
              "Content-Length: " +
              std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form;
    e->startedAt = now();
    e->socket.connect(host_, port_);
    exchanges_.push_back(std::move(e));
}

bool HttpTunnel::advance(Exchange& e) {
    e.socket.update();
    if (e.socket.isOpen() && !e.sent) {
        e.sent = true;
        e.socket.send(e.body);
    }
    char buf[16384];
    while (e.socket.isOpen()) {
        std::size_t n = e.socket.receive(buf, sizeof buf);
        if (n == 0) {
            break;
        }
        if (e.response.size() + n > maxResponse_) {
            e.socket.close("answer too large");
            e.response.clear();
            return true;
        }
        e.response.append(buf, n);
    }
    auto head = parseHead(e.response);
    if (head.headersDone && !head.chunked && head.contentLength >= 0 &&
        e.response.size() - head.bodyStart >= static_cast<std::size_t>(head.contentLength)) {
        return true;
    }
    if (e.socket.state() == TcpSocket::State::Closed) {
        return true;
    }
    if (now() - e.startedAt >= requestTimeout_) {
        e.socket.close("request timed out");
        e.response.clear();
        return true;
    }
    return false;
}

void HttpTunnel::update() {
    std::uint64_t gen = generation_;
    if (isOpen() && !pollInFlight_ && pollDueAt_ >= 0 && now() >= pollDueAt_) {
        pollDueAt_ = -1;
        pollInFlight_ = true;
        start(Exchange::Kind::Poll, sessionId_ + "poll");
    }
    for (auto it = exchanges_.begin(); it != exchanges_.end();) {
        Exchange& e = **it;
        if (!advance(e)) {
            ++it;
            continue;
        }
        auto kind = e.kind;
        bool ok = false;
        std::string result;
        auto head = parseHead(e.response);
        if (head.headersDone && head.status >= 200 && head.status < 300) {
            std::string_view body(e.response.data() + head.bodyStart,
                                  e.response.size() - head.bodyStart);
            if (head.chunked) {
                ok = dechunk(body, result);
            } else {
                if (head.contentLength >= 0 &&
                    body.size() > static_cast<std::size_t>(head.contentLength)) {
                    body = body.substr(0, static_cast<std::size_t>(head.contentLength));
                }
                result = std::string(body);
                ok = true;
            }
            if (!ok) {
                result = "malformed answer";
            }
        } else if (head.headersDone) {
            result = "HTTP status " + std::to_string(head.status);
        } else {
            result = e.socket.error().empty() ? "no answer" : e.socket.error();
        }
        it = exchanges_.erase(it);
        finished(kind, ok, result);
        if (gen != generation_) {
            return;
        }
    }
}

void HttpTunnel::finished(Exchange::Kind kind, bool ok, const std::string& body) {
    switch (kind) {
        case Exchange::Kind::Bye:
            return;
        case Exchange::Kind::Connect:
            if (!ok || body.size() < 1 + SESSION_ID_LENGTH || body[0] != '#') {
                active_ = false;
                if (listener_.openFailed) {
                    listener_.openFailed(ok ? "bad tunnel handshake" : body);
                }
                return;
            }
            sessionId_ = body.substr(1, SESSION_ID_LENGTH);
            pollDueAt_ = now();
            if (listener_.opened) {
                listener_.opened();
            }
            return;
        case Exchange::Kind::Data:
            dataInFlight_ = false;
            if (!ok) {
                fail(body);
                return;
            }
            handleData(body);
            if (isOpen()) {
                startNextData();
            }
            return;
        case Exchange::Kind::Poll:
            pollInFlight_ = false;
            if (!ok) {
                fail(body);
                return;
            }
            // Poll again after every answer, also an empty one: a session must never stall.
            pollDueAt_ = now() + pollSpeed_;
            handleData(body);
            return;
    }
}

void HttpTunnel::handleData(const std::string& body) {
    if (body.rfind("ERR#01", 0) == 0) {
        fail("tunnel session lost");
        return;
    }
    if (!body.empty() && body[0] == '#') {
        return;
    }
    std::uint64_t gen = generation_;
    std::size_t pos = 0;
    while (true) {
        auto nl = body.find('\n', pos);
        // The text after the last line break is not a message: each one ends with its break.
        if (nl == std::string::npos) {
            break;
        }
        std::string_view line(body.data() + pos, nl - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = nl + 1;
        if (line.empty()) {
            continue;
        }
        if (listener_.message) {
            listener_.message(line);
        }
        if (gen != generation_) {
            return;
        }
    }
}

void HttpTunnel::fail(const std::string& error) {
    close();
    if (listener_.lost) {
        listener_.lost(error);
    }
}

}  // namespace rt
