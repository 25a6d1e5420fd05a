/*
 * Hands text messages from sending threads to a receiver through one first-in, first-out queue. A
 * single mutex guards both the queue and the wake-up function. Senders append under the lock and
 * run the wake-up after it; the receiver takes messages from the front until it gets nullopt.
 */
#include "platform/worker/MessageChannel.h"

namespace rt {

void MessageChannel::send(std::string message) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(message));
        // Copied here and called after the lock is released: a wake-up that used this channel
        // would otherwise block on the mutex its own thread holds.
        wake = wakeUp_;
    }
    if (wake) {
        wake();
    }
}

void MessageChannel::sendAll(std::vector<std::string> messages) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty list adds nothing, but the wake-up still runs.
        for (auto& m : messages) {
            queue_.push_back(std::move(m));
        }
        wake = wakeUp_;
    }
    if (wake) {
        wake();
    }
}

std::optional<std::string> MessageChannel::receive() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) {
        return std::nullopt;
    }
    std::string out = std::move(queue_.front());
    queue_.pop_front();
    return out;
}

bool MessageChannel::messageAvailable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

std::size_t MessageChannel::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void MessageChannel::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

}  // namespace rt
