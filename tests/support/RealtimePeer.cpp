/*
 * Plays the server end of TCP connections on loopback without threads: the sockets are
 * non-blocking, so nothing is accepted or read until `pump` is called. `pump` takes in waiting
 * connections, cuts incoming bytes at zero terminators and passes each message to `onMessage`,
 * which may reply through `sendMessage`. A client's number is its place in `clients_`, where
 * closed clients stay, so numbers remain valid and their messages readable. `pumpUntil` repeats
 * such rounds, waiting in `poll` between them.
 */
#include "RealtimePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

int listenOn(int backlog, int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; the choice is known after `bind`, so `getsockname`
    // reads it back below.
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

RealtimePeer::RealtimePeer() {
    listenFd_ = listenOn(16, port_);
}

RealtimePeer::~RealtimePeer() {
    for (auto& c : clients_) {
        if (c.fd >= 0) {
            ::close(c.fd);
        }
    }
    ::close(listenFd_);
}

void RealtimePeer::pump() {
    while (true) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        Client c;
        c.fd = fd;
        clients_.push_back(c);
    }
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        char buf[65536];
        while (clients_[i].fd >= 0) {
            ssize_t n = ::recv(clients_[i].fd, buf, sizeof buf, 0);
            // Zero means the client closed its side; an error other than "nothing to read yet"
            // ends the connection too. An unterminated message stays in `pending` and is not
            // recorded.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(clients_[i].fd);
                clients_[i].fd = -1;
                clients_[i].closed = true;
                break;
            }
            if (n < 0) {
                break;
            }
            // Messages need not match reads: "ab\0c" records "ab" and keeps "c" in `pending`; a
            // later "d\0" then completes "cd".
            for (ssize_t k = 0; k < n; ++k) {
                if (buf[k] != 0) {
                    clients_[i].pending += buf[k];
                    continue;
                }
                std::string msg;
                msg.swap(clients_[i].pending);
                clients_[i].messages.push_back(msg);
                // Sent before `onMessage` runs, so whatever the callback sends follows the
                // handshake reply.
                if (autoHandshake && msg.find("action='verChk'") != std::string::npos) {
                    sendMessage(i, "<msg t='sys'><body action='apiOK' r='0'></body></msg>");
                }
                if (onMessage) {
                    onMessage(i, msg);
                }
            }
        }
    }
}

const std::vector<std::string>& RealtimePeer::received(std::size_t client) const {
    static const std::vector<std::string> none;
    // With no clients, `received()` passes 0 - 1, which wraps to the largest `size_t`; the range
    // check turns that into the empty list.
    return client < clients_.size() ? clients_[client].messages : none;
}

bool RealtimePeer::clientClosed(std::size_t client) const {
    return client < clients_.size() && clients_[client].closed;
}

void RealtimePeer::sendRaw(std::size_t client, std::string_view bytes) {
    if (client >= clients_.size() || clients_[client].fd < 0) {
        return;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // `MSG_NOSIGNAL` makes sending to a vanished client return an error instead of raising
        // SIGPIPE, which would end the test process. A full send buffer is waited on in steps of
        // 100 ms; another error drops the remaining bytes.
        ssize_t n =
            ::send(clients_[client].fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
        if (n > 0) {
            pos += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{clients_[client].fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

void RealtimePeer::sendMessage(std::size_t client, std::string_view text) {
    std::string framed(text);
    framed += '\0';
    sendRaw(client, framed);
}

void RealtimePeer::closeClient(std::size_t client) {
    if (client < clients_.size() && clients_[client].fd >= 0) {
        ::close(clients_[client].fd);
        clients_[client].fd = -1;
        clients_[client].closed = true;
    }
}

std::vector<int> RealtimePeer::fds() const {
    std::vector<int> out{listenFd_};
    for (const auto& c : clients_) {
        if (c.fd >= 0) {
            out.push_back(c.fd);
        }
    }
    return out;
}

int refusedPort() {
    int port = 0;
    // Binding and closing at once yields a port number that was free a moment ago and has no
    // listener.
    int fd = listenOn(1, port);
    ::close(fd);
    return port;
}

SilentPort::SilentPort() {
    // A listener with a full backlog nobody accepts from: the connection may open at the TCP
    // level, but no byte ever comes back.
    fd_ = listenOn(0, port_);
}

SilentPort::~SilentPort() {
    ::close(fd_);
}

bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pumpAll,
               const std::function<std::vector<int>()>& fds, int wallLimitMs) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        pumpAll();
        // Checked before the time limit, so a condition met in the last round still counts, even
        // with a limit of 0.
        if (done()) {
            return true;
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
        if (elapsed > wallLimitMs) {
            return false;
        }
        std::vector<pollfd> p;
        // Asked for anew each round, since pumping may open or close sockets. The 5 ms cap on the
        // wait lets conditions that depend on no socket be noticed too.
        for (int fd : fds()) {
            if (fd >= 0) {
                p.push_back({fd, POLLIN, 0});
            }
        }
        ::poll(p.data(), p.size(), 5);
    }
}

}  // namespace testsupport
