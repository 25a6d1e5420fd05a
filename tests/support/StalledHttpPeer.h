#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// A TCP port on 127.0.0.1 that takes connections (the system completes them from its listen
// queue) and never reads nor answers: a server that has stalled.
class StalledHttpPeer {
  public:
    StalledHttpPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port_ = ntohs(addr.sin_port);
        }
    }
    StalledHttpPeer(const StalledHttpPeer&) = delete;
    StalledHttpPeer& operator=(const StalledHttpPeer&) = delete;
    ~StalledHttpPeer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // 0 when the port could not be opened.
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
