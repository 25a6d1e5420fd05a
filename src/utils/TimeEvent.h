#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace velto {

class EventTimer;

// One scheduled callback of an EventTimer: a due time, an optional repeat, a pause state.
// Its steps go through the timer it belongs to and do nothing once it has been cleared.
class TimeEvent : public std::enable_shared_from_this<TimeEvent> {
  public:
    using Callback = std::function<void()>;
    using Tag = const void*;

    std::uint32_t ID() const { return id_; }
    // Absolute due time, wall-clock ms.
    double time() const { return time_; }
    double interval() const { return interval_; }
    // Calls still to make; 0 is endless for an interval.
    std::int32_t repeat() const { return repeat_; }
    bool paused() const { return paused_; }
    double pauseTimeLeft() const { return pauseTimeLeft_; }
    Tag tag() const { return tag_; }
    // Null once cleared.
    EventTimer* timer() const { return timer_; }

    void clear();
    void move(double time);
    void delay(double ms);
    void pause();
    void resume();
    void startLog();
    // Due time minus now.
    double timeLeft() const;
    // "[TimeEvent id=... time=hh:mm:ss-mmm timeLeft=...ms]"
    std::string toString() const;

  private:
    friend class EventTimer;
    EventTimer* timer_ = nullptr;
    std::uint32_t id_ = 0;
    double time_ = 0;
    Callback updateFct_;
    Callback completeFct_;
    double interval_ = 0;
    std::int32_t repeat_ = 0;
    bool paused_ = false;
    double pauseTimeLeft_ = 0;
    bool log_ = false;
    Tag tag_ = nullptr;

    // Where the timer keeps it: its place in the time order, and the walk that last looked
    // at it.
    std::uint64_t seq_ = 0;
    bool queued_ = false;
    std::size_t heapPos_ = 0;
    bool deferred_ = false;
    std::uint64_t walk_ = 0;
};

}  // namespace velto
