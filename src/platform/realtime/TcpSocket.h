#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rt {

// A non-blocking TCP client socket, advanced by `update` from the frame pump; nothing in it
// ever waits. Host names are resolved on a helper thread so that a slow name server cannot
// stall a frame.
class TcpSocket {
  public:
    enum class State { Idle, Resolving, Connecting, Open, Closed };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts a connection; a socket already in use is closed first (without a report).
    void connect(const std::string& host, int port);
    // Closes at once; state becomes Closed and error() tells why when a reason is given.
    void close(const std::string& reason = "");
    // Advances the name resolution, the connection and the write queue.
    void update();

    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    // Whether the connection was ever established (to tell a refused attempt from a lost link).
    bool wasOpened() const { return wasOpened_; }
    const std::string& error() const { return error_; }

    // Copies up to `cap` bytes that have arrived; 0 when nothing is waiting. A peer that closed
    // or failed turns the state to Closed.
    std::size_t receive(char* buffer, std::size_t cap);
    // Queues bytes and sends what the kernel takes now; false (and Closed) when the queue would
    // exceed its cap or the socket is not usable.
    bool send(std::string_view bytes);
    std::size_t pendingOutput() const { return out_.size() - outPos_; }

    // The descriptor, -1 when none (tests and hosts may poll it).
    int fd() const { return fd_; }

    // Outgoing bytes not yet taken by the kernel, before the socket gives up.
    static constexpr std::size_t MAX_PENDING_OUTPUT = 8 * 1024 * 1024;

  private:
    struct Resolution;

    void startConnect(const std::string& address);
    void fail(const std::string& reason);
    void flush();

    State state_ = State::Idle;
    int fd_ = -1;
    int port_ = 0;
    bool wasOpened_ = false;
    std::string error_;
    std::string out_;
    std::size_t outPos_ = 0;
    std::shared_ptr<Resolution> resolution_;
};

}  // namespace rt
