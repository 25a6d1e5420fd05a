#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace devserver {

namespace {

// Turns of waiting, so that a deadline on the server's clock and the server's stop are seen.
constexpr int SLICE_MS = 50;

std::string addressOf(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    return text;
}

// A connection's stream whose reads fail once the current request's deadline has passed,
// however slowly the peer keeps the bytes coming.
class DeadlineStream : public httplib::Stream {
  public:
    DeadlineStream(const GuardedHttpServer& server, socket_t sock) : server_(server), sock_(sock) {}

    void setDeadline(double at) { deadline_ = at; }
    bool hasBuffered() const { return pos_ < buffer_.size(); }
    // A read failed because the request's deadline had passed.
    bool expired() const { return expired_; }

    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, deadline_); }
    bool is_writable() const override {
        return waitFor(POLLOUT, server_.now() + GuardedHttpServer::WRITE_MS);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!waitFor(POLLIN, deadline_)) {
                expired_ = true;
                return -1;
            }
            buffer_.resize(4096);
            ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            if (n <= 0) {
                buffer_.clear();
                pos_ = 0;
                return n;
            }
            buffer_.resize(static_cast<std::size_t>(n));
            pos_ = 0;
        }
        std::size_t n = std::min(size, buffer_.size() - pos_);
        std::memcpy(ptr, buffer_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            ip = addressOf(addr, port);
        }
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            ip = addressOf(addr, port);
        }
    }
    socket_t socket() const override { return sock_; }

  private:
    bool waitFor(short events, double until) const {
        while (server_.now() < until && !server_.stopping()) {
            pollfd p{sock_, events, 0};
            int r = ::poll(&p, 1, SLICE_MS);
            if (r > 0) {
                return true;
            }
            if (r < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    const GuardedHttpServer& server_;
    socket_t sock_;
    double deadline_ = 0;
    bool expired_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer() {
    new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
}

double GuardedHttpServer::now() const {
    if (clock_) {
        return clock_();
    }
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(*this, sock);
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET;
         --left) {
        // The next request must begin within the idle limit; once begun, it must arrive whole
        // within the request limit.
        stream.setDeadline(now() + idleMs_);
        if (!stream.is_readable()) {
            break;
        }
        stream.setDeadline(now() + requestMs_);
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        // A request cut at its deadline may have been answered (400), but the connection goes.
        if (!ok || closed || stream.expired()) {
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace devserver
