/*
 * Carries a two-way message session over separate HTTP POST requests, each an Exchange with its
 * own socket. open sends connect, whose answer gives the session id that starts every later
 * payload; send queues data, and polls fetch what the server has to say. Exchanges progress in
 * update, which hands the completed ones to finished, and that calls the listener. close raises
 * generation_, so that loops still running notice that a callback ended their session.
 */
#include "platform/realtime/HttpTunnel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/realtime/HttpTunnelReply.h"

namespace rt {

namespace {

double now() {
    return Clock::current().now();
}

}  // namespace

std::string HttpTunnel::urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Works byte by byte, and unsigned so that bytes above 127 suit isalnum and the shift: a space
    // becomes %20 and an ampersand %26.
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
    // Comes before the new host is stored, since the goodbye to an old session uses host_ and
    // port_.
    close();
    host_ = host;
    port_ = port;
    active_ = true;
    start(Exchange::Kind::Connect, "connect");
}

void HttpTunnel::close() {
    ++generation_;
    bool hadSession = !sessionId_.empty();
    // Built while sessionId_ is still set, but started only after exchanges_ is cleared, or it
    // would be cleared too.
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
    // One data request at a time: they run on separate sockets, so two at once could arrive out of
    // order.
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
        // Checked before appending, so response never grows past maxResponse_.
        if (e.response.size() + n > maxResponse_) {
            e.socket.close("answer too large");
            e.response.clear();
            return true;
        }
        e.response.append(buf, n);
    }
    // Tested before the closed state and the timeout, so a complete answer that arrives late still
    // counts.
    if (HttpTunnelReply::hasWholeBody(e.response)) {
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
        std::string result;
        bool ok = HttpTunnelReply::body(e.response, result);
        // The socket's own error says more than the general "no answer".
        if (!ok && result == "no answer" && !e.socket.error().empty()) {
            result = e.socket.error();
        }
        // Erased before finished runs, because a callback there may call close and empty
        // exchanges_; kind and result are already copied.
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
            // Makes the first poll due at the next update; set before opened is called, so that a
            // close inside it can cancel the poll.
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
            // The listener may have closed the session while handling the answer.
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
    HttpTunnelReply::forEachMessage(body, [&](std::string_view line) {
        if (listener_.message) {
            listener_.message(line);
        }
        // False stops the remaining messages once a listener has closed or reopened the tunnel.
        return gen == generation_;
    });
}

void HttpTunnel::fail(const std::string& error) {
    // Closed before the listener hears, so it may call open from lost without that new session
    // being torn down.
    close();
    if (listener_.lost) {
        listener_.lost(error);
    }
}

}  // namespace rt
