#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Lifetime.h"
#include "utils/TimeEvent.h"

namespace velto {

// The scheduler: callbacks by id at wall-clock due times, one-shot or repeating, kept in a heap
// by due time (each add, move, clear and call costs O(log n)) so that a walk looks only at the
// due events and the first one that is not. Ids run 1, 2, 3 and are never reused; 0 means no
// event. An event has an owner (a Lifetime: it is cleared when its owner ends) or a tag, any
// address the caller picks, for the runtime's "clear by function".
class EventTimer {
  public:
    using Callback = std::function<void()>;
    using Tag = const void*;

    EventTimer();
    virtual ~EventTimer();
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    // `repeat` calls in all (0: endless when there is an interval, once otherwise), then
    // `complete`.
    std::uint32_t addEvent(double time, Callback fn, double interval = 0, std::int32_t repeat = 0,
                           Callback complete = {}, Tag tag = nullptr);
    std::uint32_t addEventFromNow(double delayMs, Callback fn, Tag tag = nullptr);
    // Due 1 ms from now: the next update, unless less than 1 ms passes.
    std::uint32_t addEventNextFrame(Callback fn, Tag tag = nullptr);
    // The first call comes one interval from now.
    std::uint32_t addInterval(double intervalMs, std::int32_t repeat, Callback fn,
                              Callback complete = {}, Tag tag = nullptr);
    // The same, owned: the event is cleared, without its calls, when `owner` ends.
    std::uint32_t addEvent(double time, Callback fn, double interval, std::int32_t repeat,
                           Callback complete, rt::Lifetime& owner);
    std::uint32_t addEventFromNow(double delayMs, Callback fn, rt::Lifetime& owner);
    std::uint32_t addEventNextFrame(Callback fn, rt::Lifetime& owner);
    std::uint32_t addInterval(double intervalMs, std::int32_t repeat, Callback fn,
                              Callback complete, rt::Lifetime& owner);

    // Ids that are not scheduled are ignored by every operation below.
    void moveEvent(std::uint32_t id, double time);
    void moveEventFromNow(std::uint32_t id, double delayMs);
    void delayEvent(std::uint32_t id, double ms);
    // A paused event is passed over; resume puts it back at now plus the time it had left.
    void pauseEvent(std::uint32_t id);
    void resumeEvent(std::uint32_t id);
    // Due time minus now (negative when overdue); 0 when not scheduled.
    double getEventTimeLeft(std::uint32_t id) const;
    void clearEvent(std::uint32_t id);
    // Cancels every event added with this tag; a null tag matches nothing.
    void clearEvents(Tag tag);
    void clearAllEvents();

    // Subclasses call the base first, then do their own work.
    virtual void reset();
    // Fires every due event once, in order of due time.
    virtual void update();
    void dispose() { clearAllEvents(); }

    void logEvent(std::uint32_t id);
    std::shared_ptr<TimeEvent> getEventById(std::uint32_t id) const;
    std::size_t numEvents() const { return events_.size(); }
    std::uint32_t countID() const { return countID_; }
    bool debug() const { return debug_; }
    void setDebug(bool on) { debug_ = on; }

    // The wall clock.
    double currentTime() const;

  private:
    friend class TimeEvent;
    // One place in the heap: the order's key beside the event, so that sifting reads no event.
    struct Slot {
        double time;
        std::uint64_t seq;
        TimeEvent* event;
        bool before(const Slot& o) const {
            return time < o.time || (time == o.time && seq < o.seq);
        }
    };

    TimeEvent* find(std::uint32_t id) const;
    // An event logs its steps after logEvent, or while the timer's debug flag is on.
    bool logs(const TimeEvent& e) const { return e.log_ || debug_; }
    void place(const std::shared_ptr<TimeEvent>& e);
    void unplace(TimeEvent& e);
    void setTime(TimeEvent& e, double time);
    void remove(TimeEvent& e);
    void fire(const std::shared_ptr<TimeEvent>& e);
    // After an event's call: the next call placed, or the event ended.
    void afterCall(const std::shared_ptr<TimeEvent>& e);
    // The walk is over: events re-armed during it take their places.
    void endWalk();
    void logSchedule() const;
    std::uint32_t own(std::uint32_t id, rt::Lifetime& owner);
    void put(std::size_t i, const Slot& s);
    void siftUp(std::size_t i);
    void siftDown(std::size_t i);
    void removeAt(std::size_t i);

    std::vector<Slot> heap_;
    std::unordered_map<std::uint32_t, std::shared_ptr<TimeEvent>> events_;
    std::unordered_map<Tag, std::unordered_set<std::uint32_t>> byTag_;
    // Events that a walk has looked at and re-armed wait here until the walk ends, so that
    // none is looked at twice in one walk.
    std::vector<std::shared_ptr<TimeEvent>> deferred_;
    std::vector<std::shared_ptr<TimeEvent>> rearmed_;
    std::uint32_t countID_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t walkCount_ = 0;
    bool walking_ = false;
    bool debug_ = false;
    // Lets a walk notice that a callback destroyed the timer.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto
