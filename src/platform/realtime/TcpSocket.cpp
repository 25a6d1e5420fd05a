/*
 * Runs one outgoing TCP connection without blocking its caller: connect starts the attempt, and
 * repeated update calls carry the state from Resolving through Connecting to Open. A host name is
 * looked up on a detached thread, whose result update collects, while a numeric address skips that
 * step. Bytes given to send before the connection opens wait in out_ and go out once update
 * reaches Open. Failures end in fail, which closes the descriptor, drops queued output and keeps
 * the reason in error_.
 */
#include "platform/realtime/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace rt {

// Shared by the resolver thread and update, under the mutex. The address and error mean something
// only once done is true.
struct TcpSocket::Resolution {
    std::mutex mutex;
    bool done = false;
    std::string address;  // numeric form, empty on failure
    std::string error;
};

namespace {

// Fills out and len when host is an IPv4 or IPv6 literal; false means a name that needs a lookup.
// No lookup happens here, so it returns at once.
bool numericAddress(const std::string& host, sockaddr_storage& out, socklen_t& len, int port) {
    std::memset(&out, 0, sizeof out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        len = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    std::string h = host;
    // Brackets are stripped because inet_pton rejects them: "[::1]" has 5 characters, and
    // substr(1, 3) leaves "::1".
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
        h = h.substr(1, h.size() - 2);
    }
    if (inet_pton(AF_INET6, h.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

}  // namespace

TcpSocket::~TcpSocket() {
    close();
}

// Drops any earlier connection and its queue first. A bad host or port is reported through the
// Closed state and error_, not by a return value.
void TcpSocket::connect(const std::string& host, int port) {
    close();
    error_.clear();
    wasOpened_ = false;
    port_ = port;
    if (host.empty() || port <= 0 || port > 65535) {
        fail("invalid address " + host + ":" + std::to_string(port));
        return;
    }
    sockaddr_storage addr;
    socklen_t len = 0;
    if (numericAddress(host, addr, len, port)) {
        startConnect(host);
        return;
    }
    // The resolver thread owns a share of the result, so it may outlive this socket.
    auto r = std::make_shared<Resolution>();
    resolution_ = r;
    state_ = State::Resolving;
    std::thread([r, host] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
        std::string address;
        std::string error;
        if (rc != 0 || !res) {
            error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
        } else {
            char buf[INET6_ADDRSTRLEN] = {};
            if (res->ai_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, buf,
                          sizeof buf);
            } else if (res->ai_family == AF_INET6) {
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(res->ai_addr)->sin6_addr, buf,
                          sizeof buf);
            }
            // Stays empty for a family other than IPv4 or IPv6, which then counts as a failed
            // lookup.
            address = buf;
            if (address.empty()) {
                error = "cannot resolve " + host;
            }
        }
        if (res) {
            freeaddrinfo(res);
        }
        // Taken only after the slow lookup has finished, so update never waits on the lock for
        // DNS.
        std::lock_guard<std::mutex> lock(r->mutex);
        r->address = address;
        r->error = error;
        r->done = true;
    }).detach();
}

void TcpSocket::startConnect(const std::string& address) {
    sockaddr_storage addr;
    socklen_t len = 0;
    if (!numericAddress(address, addr, len, port_)) {
        fail("bad address " + address);
        return;
    }
    fd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        fail(std::string("socket: ") + std::strerror(errno));
        return;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    if (rc == 0) {
        state_ = State::Open;
        wasOpened_ = true;
        return;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; update learns the outcome later.
    if (errno != EINPROGRESS) {
        fail(std::string("connect: ") + std::strerror(errno));
        return;
    }
    state_ = State::Connecting;
}

void TcpSocket::close(const std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Abandons a lookup still running: the thread writes to its own share, which nobody reads, so
    // a late answer cannot touch a newer connect.
    resolution_.reset();
    out_.clear();
    outPos_ = 0;
    // A socket that was never used stays Idle; fail therefore sets Closed itself.
    if (state_ != State::Idle) {
        state_ = State::Closed;
    }
    if (!reason.empty()) {
        error_ = reason;
    }
}

void TcpSocket::fail(const std::string& reason) {
    close();
    state_ = State::Closed;
    error_ = reason;
}

// The steps fall through, so one call can go from a finished lookup to flushing output. After a
// failure the state is Closed and the later steps are skipped.
void TcpSocket::update() {
    if (state_ == State::Resolving) {
        std::string address, error;
        {
            std::lock_guard<std::mutex> lock(resolution_->mutex);
            if (!resolution_->done) {
                return;
            }
            address = resolution_->address;
            error = resolution_->error;
        }
        resolution_.reset();
        if (address.empty()) {
            fail(error);
            return;
        }
        startConnect(address);
    }
    if (state_ == State::Connecting) {
        // A zero timeout only asks whether the attempt has ended. Writable does not mean
        // connected, hence the SO_ERROR check below.
        pollfd p{fd_, POLLOUT, 0};
        int n = ::poll(&p, 1, 0);
        if (n == 0) {
            return;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (n < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            fail(std::string("connect: ") + std::strerror(err ? err : errno));
            return;
        }
        state_ = State::Open;
        wasOpened_ = true;
    }
    if (state_ == State::Open) {
        flush();
    }
}

// Returns 0 both when nothing has arrived and when the connection has ended; the state tells them
// apart. A zero cap is refused early because recv would also return 0, which reads as a close by
// the peer.
std::size_t TcpSocket::receive(char* buffer, std::size_t cap) {
    if (state_ != State::Open || cap == 0) {
        return 0;
    }
    ssize_t n = ::recv(fd_, buffer, cap, 0);
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
    if (n == 0) {
        fail("closed by peer");
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return 0;
    }
    fail(std::string("recv: ") + std::strerror(errno));
    return 0;
}

bool TcpSocket::send(std::string_view bytes) {
    if (state_ != State::Open && state_ != State::Connecting && state_ != State::Resolving) {
        return false;
    }
    // Overflow ends the whole connection and discards the queue, not just this message.
    if (pendingOutput() + bytes.size() > MAX_PENDING_OUTPUT) {
        fail("output queue full");
        return false;
    }
    if (outPos_ > 0 && outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    }
    out_.append(bytes);
    if (state_ == State::Open) {
        flush();
    }
    // The flush above may have failed and closed the socket. True means accepted or queued, not
    // delivered.
    return state_ != State::Closed;
}

void TcpSocket::flush() {
    while (outPos_ < out_.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        ssize_t n = ::send(fd_, out_.data() + outPos_, out_.size() - outPos_, MSG_NOSIGNAL);
        if (n > 0) {
            outPos_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        fail(std::string("send: ") + std::strerror(errno));
        return;
    }
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    } else if (outPos_ > 64 * 1024) {
        // Moving the rest to the front costs a copy, so it waits for more than 65536 sent bytes:
        // with 70000 of 100000 sent, 30000 move; with 10000 sent, only the offset advances.
        out_.erase(0, outPos_);
        outPos_ = 0;
    }
}

}  // namespace rt
