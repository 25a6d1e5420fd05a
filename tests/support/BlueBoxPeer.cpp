/*
 * Plays the server side of an HTTP polling connection on a loopback port, without a thread of its
 * own. A caller can wait on fds() and must keep calling pump(), which accepts connections, gathers
 * bytes and answers each complete request before closing its socket. The decoded form value goes
 * to answer(), which records it and picks the reply. Queued outbox texts leave only in the reply
 * to a poll.
 */
#include "BlueBoxPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

// Undoes form encoding: "a+b%3Dc" becomes "a b=c". An escape cut short at the end, such as "%3",
// is copied as it stands.
std::string urlDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

BlueBoxPeer::BlueBoxPeer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

BlueBoxPeer::~BlueBoxPeer() {
    for (auto& c : conns_) {
        if (c.fd >= 0) {
            ::close(c.fd);
        }
    }
    ::close(listenFd_);
}

std::vector<int> BlueBoxPeer::fds() const {
    std::vector<int> out{listenFd_};
    for (const auto& c : conns_) {
        if (c.fd >= 0) {
            out.push_back(c.fd);
        }
    }
    return out;
}

std::string BlueBoxPeer::answer(const std::string& value) {
    // Polls and refused values are recorded here too, while messages_ gets only payloads other
    // than poll and disconnect.
    requests_.push_back(value);
    if (value == "connect") {
        return std::string("#") + SESSION;
    }
    std::string session(SESSION);
    if (value.rfind(session, 0) != 0) {
        return "ERR#01";
    }
    // The payload follows the session id directly, with no separator.
    std::string payload = value.substr(session.size());
    if (payload == "poll") {
        // Only polls report the loss, and they do so before the outbox is touched, so queued texts
        // stay there.
        if (lost_) {
            return "ERR#01";
        }
        std::string body;
        // One poll takes everything in order: "a" and "b" leave as "a\nb\n", and the next poll
        // gets "ok".
        while (!outbox_.empty()) {
            body += outbox_.front() + "\n";
            outbox_.pop_front();
        }
        return body.empty() ? "ok\n" : body;
    }
    if (payload == "disconnect") {
        return "ok\n";
    }
    messages_.push_back(payload);
    // The version check gets its answer in this same reply; other messages are merely
    // acknowledged.
    if (payload.find("action='verChk'") != std::string::npos) {
        return "<msg t='sys'><body action='apiOK' r='0'></body></msg>\n";
    }
    return "ok\n";
}

void BlueBoxPeer::pump() {
    while (true) {
        // The listening socket is non-blocking, so this fails once no connection is waiting, which
        // ends the loop.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        conns_.push_back({fd, {}});
    }
    for (auto& c : conns_) {
        // Answered connections stay in the list with fd -1, and fds() and the destructor skip them
        // as well.
        if (c.fd < 0) {
            continue;
        }
        char buf[8192];
        ssize_t n;
        // Reading ends with 0 when the client has closed and -1 when nothing more is there yet;
        // partial input waits in c.in for a later pump.
        while ((n = ::recv(c.fd, buf, sizeof buf, 0)) > 0) {
            c.in.append(buf, static_cast<std::size_t>(n));
        }
        auto headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            if (n == 0) {
                ::close(c.fd);
                c.fd = -1;
            }
            continue;
        }
        auto cl = c.in.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; without that header the body counts as empty.
        std::size_t length =
            cl == std::string::npos ? 0 : std::strtoul(c.in.c_str() + cl + 16, nullptr, 10);
        // With the blank line found at 100 and a length of 20, 124 bytes must have arrived.
        if (c.in.size() < headEnd + 4 + length) {
            continue;
        }
        std::string form = c.in.substr(headEnd + 4, length);
        std::string value = form.rfind("sfsHttp=", 0) == 0 ? urlDecode(form.substr(8)) : "";
        std::string body = answer(value);
        // The reply announces the close because each connection serves a single request.
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c.fd);
        c.fd = -1;
    }
}

}  // namespace testsupport
