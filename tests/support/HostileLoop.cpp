/*
 * Holds a fixed set of loopback sockets against two ports, with one background thread polling
 * them, reopening those the server closes and feeding the unfinished requests. The caller's thread
 * opens the first sockets before the thread starts and closes the last ones after joining it, so
 * the peer list needs no lock; the running flag and the counters are atomic because both sides use
 * them.
 */
#include "support/HostileLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

namespace {

int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A peer that has closed must not raise SIGPIPE in the test process, and a full socket buffer must
// not stall the loop.
void sendAll(int fd, const std::string& bytes) {
    [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

HostileLoop::HostileLoop(int httpPort, int gamePort, Limits limits)
    : httpPort_(httpPort), gamePort_(gamePort), limits_(limits) {}

HostileLoop::~HostileLoop() {
    stop();
}

void HostileLoop::start() {
    if (running_) {
        return;
    }
    // Idle peers fill the first slots and slow ones the rest: with 256 and 32, slots 256 to 287
    // are slow.
    peers_.assign(static_cast<std::size_t>(limits_.idleSockets + limits_.slowRequests), Peer{});
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        peers_[i].slow = i >= static_cast<std::size_t>(limits_.idleSockets);
        open(peers_[i]);
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void HostileLoop::stop() {
    running_ = false;
    // A loop that ended by itself leaves its thread joinable and its sockets open, so both are
    // dealt with here whatever the flag said.
    if (thread_.joinable()) {
        thread_.join();
    }
    for (Peer& p : peers_) {
        if (p.fd >= 0) {
            ::close(p.fd);
            p.fd = -1;
        }
    }
}

// Only successful connections count towards the limit; on failure the slot keeps a negative
// descriptor and the loop tries it again.
bool HostileLoop::open(Peer& peer) {
    if (opened_ >= limits_.maxOpened) {
        return false;
    }
    peer.fd = connectLoopback(peer.slow ? httpPort_ : gamePort_);
    if (peer.fd < 0) {
        return false;
    }
    ++opened_;
    if (peer.slow) {
        // The header promises 1000 body bytes but "locale=" supplies 7, so the request still lacks
        // 993.
        sendAll(peer.fd,
                "POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n\r\nlocale=");
    }
    return true;
}

void HostileLoop::run() {
    const auto until = std::chrono::steady_clock::now() + limits_.maxTime;
    auto nextByte = std::chrono::steady_clock::now();
    std::vector<pollfd> fds;
    while (running_ && std::chrono::steady_clock::now() < until) {
        fds.clear();
        for (const Peer& p : peers_) {
            // Empty slots are added too, keeping both lists index for index; poll ignores negative
            // descriptors.
            fds.push_back({p.fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 20);
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            Peer& p = peers_[i];
            if (p.fd < 0) {
                open(p);
                continue;
            }
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buf[4096];
            ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
            // Zero is an orderly close and a negative result an error; both count as closed by the
            // server. Received data is discarded.
            if (n <= 0) {
                ::close(p.fd);
                p.fd = -1;
                ++closedByServer_;
                open(p);
            }
        }
        // The slow requests go on a byte at a time, never idle for long.
        if (std::chrono::steady_clock::now() >= nextByte) {
            nextByte += std::chrono::seconds(1);
            for (const Peer& p : peers_) {
                if (p.slow && p.fd >= 0) {
                    sendAll(p.fd, "x");
                }
            }
        }
    }
    running_ = false;
}

}  // namespace testsupport
