#include "platform/realtime/MessageFramer.h"

#include <cstring>

namespace rt {

bool MessageFramer::feed(const char* data, std::size_t size, const Handler& handler) {
    if (overflow_) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < size) {
        const void* z = std::memchr(data + pos, 0, size - pos);
        std::size_t end = z ? static_cast<std::size_t>(static_cast<const char*>(z) - data) : size;
        std::size_t chunk = end - pos;
        if (pending_.size() + chunk > max_) {
            overflow_ = true;
            pending_.clear();
            return false;
        }
        if (!z) {
            pending_.append(data + pos, chunk);
            return true;
        }
        bool goOn;
        if (pending_.empty()) {
            // The common case: a whole message inside one read, handed over without a copy.
            goOn = handler(std::string_view(data + pos, chunk));
        } else {
            pending_.append(data + pos, chunk);
            std::string message;
            message.swap(pending_);
            goOn = handler(message);
        }
        // A handler that stops the feed may have reset or destroyed us: touch nothing after.
        if (!goOn) {
            return true;
        }
        pos = end + 1;
    }
    return true;
}

}  // namespace rt
