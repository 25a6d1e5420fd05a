#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A real-time server stand-in on a loopback port: zero-terminated messages over TCP, on
// non-blocking sockets pumped by the test itself (no threads), so each step is deterministic.
class RealtimePeer {
  public:
    RealtimePeer();
    ~RealtimePeer();
    RealtimePeer(const RealtimePeer&) = delete;
    RealtimePeer& operator=(const RealtimePeer&) = delete;

    int port() const { return port_; }
    // Accepts newcomers, reads what arrived, answers the version check when asked to.
    void pump();

    std::size_t clientCount() const { return clients_.size(); }
    // Messages received from a client, in order (the latest client when none is named).
    const std::vector<std::string>& received(std::size_t client) const;
    const std::vector<std::string>& received() const { return received(clients_.size() - 1); }
    bool clientClosed(std::size_t client) const;

    // Raw bytes, as they are; sendMessage adds the terminator.
    void sendRaw(std::size_t client, std::string_view bytes);
    void sendMessage(std::size_t client, std::string_view text);
    void sendMessage(std::string_view text) { sendMessage(clients_.size() - 1, text); }
    void closeClient(std::size_t client);

    // Answer "verChk" with "apiOK" by itself.
    bool autoHandshake = true;
    // Called for every message after it is recorded.
    std::function<void(std::size_t client, const std::string& message)> onMessage;

    // Every descriptor, for waiting on them.
    std::vector<int> fds() const;

  private:
    struct Client {
        int fd = -1;
        std::string pending;
        std::vector<std::string> messages;
        bool closed = false;
    };
    int listenFd_ = -1;
    int port_ = 0;
    std::vector<Client> clients_;
};

// A loopback port where nobody listens (connections are refused).
int refusedPort();

// A loopback port that listens but never accepts nor answers.
class SilentPort {
  public:
    SilentPort();
    ~SilentPort();
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Pumps until `done` is true, waiting on the descriptors between rounds; false after
// `wallLimitMs` of real time (a safety net for a broken test, not a timing device).
bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pumpAll,
               const std::function<std::vector<int>()>& fds, int wallLimitMs = 3000);

}  // namespace testsupport
