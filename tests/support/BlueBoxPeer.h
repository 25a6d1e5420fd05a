#pragma once

#include <deque>
#include <string>
#include <vector>

namespace testsupport {

// The HTTP tunnel end of a real-time server on a loopback port: answers "connect" with a
// session id, takes messages as form posts and hands queued messages to polls. Pumped by the
// test like RealtimePeer.
class BlueBoxPeer {
  public:
    BlueBoxPeer();
    ~BlueBoxPeer();
    BlueBoxPeer(const BlueBoxPeer&) = delete;
    BlueBoxPeer& operator=(const BlueBoxPeer&) = delete;

    int port() const { return port_; }
    void pump();

    // The decoded `sfsHttp` values received, session id included.
    const std::vector<std::string>& requests() const { return requests_; }
    // Protocol messages received (data posts, without the session id).
    const std::vector<std::string>& messages() const { return messages_; }
    // Queues a message for the next poll.
    void push(const std::string& message) { outbox_.push_back(message); }
    // The next poll answers with the session-lost code.
    void loseSession() { lost_ = true; }
    std::vector<int> fds() const;

    static constexpr const char* SESSION = "0123456789abcdef0123456789ABCDEF";

  private:
    struct Conn {
        int fd = -1;
        std::string in;
    };
    std::string answer(const std::string& value);

    int listenFd_ = -1;
    int port_ = 0;
    std::vector<Conn> conns_;
    std::vector<std::string> requests_;
    std::vector<std::string> messages_;
    std::deque<std::string> outbox_;
    bool lost_ = false;
};

}  // namespace testsupport
