#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace rt {

// The timers of one worker thread, on a clock of its own (ms). Only the owning thread uses it.
class WorkerTimers {
  public:
    using Id = std::uint32_t;
    using Now = std::function<double()>;

    explicit WorkerTimers(Now now) : now_(std::move(now)) {}

    Id setTimeout(double ms, std::function<void()> fn) { return add(ms, false, std::move(fn)); }
    Id setInterval(double ms, std::function<void()> fn) { return add(ms, true, std::move(fn)); }
    void clear(Id id) { timers_.erase(id); }
    void clearAll() { timers_.clear(); }
    bool active(Id id) const { return timers_.count(id) != 0; }
    // The earliest due time; nullopt without timers.
    std::optional<double> nextDue() const;
    // Fires every timer that is due, earliest first; an interval late by several periods fires
    // once and keeps its rhythm.
    void run();
    double now() const { return now_(); }

  private:
    struct Timer {
        double due;
        double period;
        bool repeat;
        std::function<void()> fn;
    };
    Id add(double ms, bool repeat, std::function<void()> fn);

    Now now_;
    Id next_ = 1;
    std::map<Id, Timer> timers_;
};

}  // namespace rt
