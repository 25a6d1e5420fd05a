#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Splits a byte stream into the server's messages, each ended by a zero byte. A message longer
// than the cap is a protocol error: the framer stops and reports it rather than growing.
class MessageFramer {
  public:
    using Handler = std::function<bool(std::string_view message)>;

    explicit MessageFramer(std::size_t maxMessageSize = DEFAULT_MAX_MESSAGE_SIZE)
        : max_(maxMessageSize) {}

    // Hands every complete message to `handler`, in order; a handler returning false stops the
    // feed (the rest of the bytes are dropped with the pending part). Returns false once a
    // message has gone over the cap.
    bool feed(const char* data, std::size_t size, const Handler& handler);
    void reset() {
        pending_.clear();
        overflow_ = false;
    }
    bool overflowed() const { return overflow_; }
    std::size_t pendingSize() const { return pending_.size(); }
    void setMaxMessageSize(std::size_t bytes) { max_ = bytes; }
    std::size_t maxMessageSize() const { return max_; }

    static constexpr std::size_t DEFAULT_MAX_MESSAGE_SIZE = 1024 * 1024;

  private:
    std::string pending_;
    std::size_t max_;
    bool overflow_ = false;
};

}  // namespace rt
