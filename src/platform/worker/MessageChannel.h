#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// One direction of text messages between two threads. Any thread may send; the receiving
// thread reads one message per call.
class MessageChannel {
  public:
    void send(std::string message);
    // Several messages that the receiver finds together, never a part of them.
    void sendAll(std::vector<std::string> messages);
    std::optional<std::string> receive();
    bool messageAvailable() const;
    std::size_t size() const;
    // Run on the sender's thread after each send, to wake the receiver; keep it short.
    void setWakeUp(std::function<void()> wakeUp);

  private:
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    std::function<void()> wakeUp_;
};

}  // namespace rt
