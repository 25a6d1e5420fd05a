/*
 * Every method takes the one mutex, and the readers hand out values, not references, so a caller's
 * copy stays unchanged by later appends.
 */
#include "utils/LogBuffer.h"

namespace velto {

void LogBuffer::append(const std::vector<std::uint8_t>& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.insert(bytes_.end(), record.begin(), record.end());
}

std::vector<std::uint8_t> LogBuffer::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::size_t LogBuffer::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
}

}  // namespace velto
