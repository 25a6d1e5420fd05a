#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velto {

// Every kept log record of the run as bytes, one after another. The watchdog thread holds the
// same buffer and reads it while the main thread goes on appending, so both sides go through
// the lock and a reader never meets half a record.
class LogBuffer {
  public:
    void append(const std::vector<std::uint8_t>& record);
    // A copy of everything written so far.
    std::vector<std::uint8_t> bytes() const;
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace velto
