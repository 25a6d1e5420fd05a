/*
 * Runs callbacks once the clock reaches their due time. events_ owns each event by id, heap_
 * orders the waiting ones by time and then by placement, and byTag_ groups ids for clearing
 * together. update() takes due events off the heap one at a time, fire() makes the call, and
 * afterCall() places the event again or removes it. An event already called in a walk waits in
 * deferred_ until endWalk(). Callbacks may clear events or destroy the timer, so alive_ and timer_
 * are checked again after they run.
 */
#include "utils/EventTimer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/Clock.h"
#include "utils/Log.h"

namespace velto {

namespace {

std::string idText(std::uint32_t id) {
    return std::to_string(id);
}

}  // namespace

EventTimer::EventTimer() {
    // Inside a constructor this reaches the reset() of this class, not a subclass's override.
    reset();
}

EventTimer::~EventTimer() {
    *alive_ = false;
    for (auto& [id, e] : events_) {
        e->timer_ = nullptr;
    }
}

double EventTimer::currentTime() const {
    return rt::Clock::current().now();
}

std::uint32_t EventTimer::addEvent(double time, Callback fn, double interval, std::int32_t repeat,
                                   Callback complete, Tag tag) {
    // Skips 0, which means no event, and ids still in events_ once the 32-bit counter wraps: after
    // 4294967295 comes 0, passed over, then 1 if it is free.
    do {
        ++countID_;
    } while (countID_ == 0 || events_.count(countID_) != 0);
    auto e = std::make_shared<TimeEvent>();
    e->timer_ = this;
    e->id_ = countID_;
    // A NaN would break the time order; it reads as "due now", as a failed comparison did.
    e->time_ = std::isnan(time) ? currentTime() : time;
    e->updateFct_ = std::move(fn);
    e->completeFct_ = std::move(complete);
    e->interval_ = std::isnan(interval) ? 0 : interval;
    // A negative count acts as 0: with an interval of 500, a repeat of -1 runs until cleared.
    e->repeat_ = repeat < 0 ? 0 : repeat;
    e->tag_ = tag;
    events_.emplace(e->id_, e);
    if (tag) {
        byTag_[tag].insert(e->id_);
    }
    place(e);
    return e->id_;
}

std::uint32_t EventTimer::own(std::uint32_t id, rt::Lifetime& owner) {
    // The owner's release may come after the event has ended; clear() then finds a null timer_ and
    // does nothing.
    owner.hold(getEventById(id), [](void* e) { static_cast<TimeEvent*>(e)->clear(); });
    return id;
}

std::uint32_t EventTimer::addEvent(double time, Callback fn, double interval, std::int32_t repeat,
                                   Callback complete, rt::Lifetime& owner) {
    return own(addEvent(time, std::move(fn), interval, repeat, std::move(complete)), owner);
}

std::uint32_t EventTimer::addEventFromNow(double delayMs, Callback fn, rt::Lifetime& owner) {
    return own(addEventFromNow(delayMs, std::move(fn)), owner);
}

std::uint32_t EventTimer::addEventNextFrame(Callback fn, rt::Lifetime& owner) {
    return own(addEventNextFrame(std::move(fn)), owner);
}

std::uint32_t EventTimer::addInterval(double intervalMs, std::int32_t repeat, Callback fn,
                                      Callback complete, rt::Lifetime& owner) {
    return own(addInterval(intervalMs, repeat, std::move(fn), std::move(complete)), owner);
}

std::uint32_t EventTimer::addEventFromNow(double delayMs, Callback fn, Tag tag) {
    return addEvent(currentTime() + delayMs, std::move(fn), 0, 0, {}, tag);
}

std::uint32_t EventTimer::addEventNextFrame(Callback fn, Tag tag) {
    return addEvent(currentTime() + 1, std::move(fn), 0, 0, {}, tag);
}

std::uint32_t EventTimer::addInterval(double intervalMs, std::int32_t repeat, Callback fn,
                                      Callback complete, Tag tag) {
    return addEvent(currentTime() + intervalMs, std::move(fn), intervalMs, repeat,
                    std::move(complete), tag);
}

TimeEvent* EventTimer::find(std::uint32_t id) const {
    auto it = events_.find(id);
    return it == events_.end() ? nullptr : it->second.get();
}

std::shared_ptr<TimeEvent> EventTimer::getEventById(std::uint32_t id) const {
    auto it = events_.find(id);
    return it == events_.end() ? nullptr : it->second;
}

void EventTimer::place(const std::shared_ptr<TimeEvent>& e) {
    // Paused events stay out of the order: every walk would pass over them anyway.
    if (e->timer_ != this || e->paused_ || e->queued_) {
        return;
    }
    // An event called in this walk must not return to the heap before the walk ends, or a zero
    // interval would keep it due and the walk would not finish. The deferred_ flag keeps it from
    // being listed twice, as when a callback moves its own event and afterCall() then places it
    // again.
    if (walking_ && e->walk_ == walkCount_) {
        if (!e->deferred_) {
            e->deferred_ = true;
            deferred_.push_back(e);
        }
        return;
    }
    // Arithmetic can still give NaN here, for instance a time of minus infinity plus an infinite
    // interval. NaN compares false with everything, which would break the heap's order.
    if (std::isnan(e->time_)) {
        e->time_ = currentTime();
    }
    // A new number at each placement makes equal times fire in the order they were placed, so a
    // re-armed event goes behind those already waiting for the same time.
    e->seq_ = ++nextSeq_;
    heap_.push_back({e->time_, e->seq_, e.get()});
    e->heapPos_ = heap_.size() - 1;
    e->queued_ = true;
    siftUp(e->heapPos_);
}

void EventTimer::unplace(TimeEvent& e) {
    // queued_ decides, because heapPos_ keeps its old value after the event has left the heap.
    if (e.queued_) {
        removeAt(e.heapPos_);
        e.queued_ = false;
    }
}

// Moves inside the heap go through here so that heapPos_ matches the slot's index; unplace()
// relies on it to remove an event without searching.
void EventTimer::put(std::size_t i, const Slot& s) {
    heap_[i] = s;
    s.event->heapPos_ = i;
}

// Later parents are shifted down and the saved slot is written once, where it stops. From index 5
// the path is 2, then 0.
void EventTimer::siftUp(std::size_t i) {
    Slot s = heap_[i];
    while (i > 0) {
        std::size_t parent = (i - 1) / 2;
        if (!s.before(heap_[parent])) {
            break;
        }
        put(i, heap_[parent]);
        i = parent;
    }
    put(i, s);
}

void EventTimer::siftDown(std::size_t i) {
    Slot s = heap_[i];
    const std::size_t n = heap_.size();
    for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= n) {
            break;
        }
        // The children of 1 are 3 and 4; the earlier one must move up, or it would end below a
        // later sibling.
        if (child + 1 < n && heap_[child + 1].before(heap_[child])) {
            ++child;
        }
        if (!heap_[child].before(s)) {
            break;
        }
        put(i, heap_[child]);
        i = child;
    }
    put(i, s);
}

// Needs a valid index, and leaves queued_ for the caller to clear. The last slot fills the gap and
// may belong either lower or higher, since it can come from another branch: with times 1, 10, 2,
// 11, 12, 3, 4, removing index 3 puts 4 under 10, so it must rise. Removing the last slot leaves
// nothing to repair.
void EventTimer::removeAt(std::size_t i) {
    Slot last = heap_.back();
    heap_.pop_back();
    if (i < heap_.size()) {
        put(i, last);
        siftDown(i);
        siftUp(last.event->heapPos_);
    }
}

void EventTimer::setTime(TimeEvent& e, double time) {
    std::shared_ptr<TimeEvent> keep = e.shared_from_this();
    // The event has to leave the heap first: its slot holds a copy of the old time, and place()
    // ignores an event that is still queued.
    unplace(e);
    e.time_ = std::isnan(time) ? currentTime() : time;
    place(keep);
}

void EventTimer::moveEvent(std::uint32_t id, double time) {
    if (TimeEvent* e = find(id)) {
        if (logs(*e)) {
            Log::info("[TimeEvent::move]", idText(id),
                      Log::timeText(e->time_) + " -> " + Log::timeText(time));
        }
        setTime(*e, time);
    }
}

void EventTimer::moveEventFromNow(std::uint32_t id, double delayMs) {
    moveEvent(id, currentTime() + delayMs);
}

void EventTimer::delayEvent(std::uint32_t id, double ms) {
    if (TimeEvent* e = find(id)) {
        if (logs(*e)) {
            Log::info("[TimeEvent::delay]", idText(id), ms);
        }
        setTime(*e, e->time_ + ms);
    }
}

void EventTimer::pauseEvent(std::uint32_t id) {
    if (TimeEvent* e = find(id)) {
        unplace(*e);
        e->paused_ = true;
        // Due at 5000 and paused at 3000, the event keeps 2000; resumed at 9000, it is due at
        // 11000. An overdue event keeps a negative value and is due at once on resuming.
        e->pauseTimeLeft_ = e->time_ - currentTime();
        if (logs(*e)) {
            Log::info("[TimeEvent::pause]", idText(id), e->pauseTimeLeft_);
        }
    }
}

void EventTimer::resumeEvent(std::uint32_t id) {
    if (TimeEvent* e = find(id)) {
        if (logs(*e)) {
            Log::info("[TimeEvent::resume]", idText(id), e->pauseTimeLeft_);
        }
        // Must come before setTime(), since place() refuses paused events.
        e->paused_ = false;
        setTime(*e, currentTime() + e->pauseTimeLeft_);
    }
}

double EventTimer::getEventTimeLeft(std::uint32_t id) const {
    TimeEvent* e = find(id);
    return e ? e->time_ - currentTime() : 0;
}

void EventTimer::remove(TimeEvent& e) {
    // An event that has ended has a null timer_, so removing it again does nothing.
    if (e.timer_ != this) {
        return;
    }
    if (logs(e)) {
        Log::info("[TimeEvent::clear]", idText(e.id_));
    }
    // events_ may hold the last reference. This one keeps the event, and the id read by the erase,
    // valid until the tables are consistent again; only then can its callbacks be destroyed.
    std::shared_ptr<TimeEvent> keep = e.shared_from_this();
    unplace(e);
    e.timer_ = nullptr;
    if (e.tag_) {
        auto it = byTag_.find(e.tag_);
        if (it != byTag_.end()) {
            it->second.erase(e.id_);
            if (it->second.empty()) {
                byTag_.erase(it);
            }
        }
    }
    events_.erase(e.id_);
}

void EventTimer::clearEvent(std::uint32_t id) {
    if (TimeEvent* e = find(id)) {
        remove(*e);
    }
}

void EventTimer::clearEvents(Tag tag) {
    if (!tag) {
        return;
    }
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) {
        return;
    }
    // Works on a copy, because each clearEvent() erases from the tag's set and the last one erases
    // the set itself.
    std::vector<std::uint32_t> ids(it->second.begin(), it->second.end());
    for (std::uint32_t id : ids) {
        clearEvent(id);
    }
}

void EventTimer::clearAllEvents() {
    // Marks every event as ended first. Entries left in deferred_ need no clearing, since place()
    // rejects them once timer_ is null.
    for (auto& [id, e] : events_) {
        e->timer_ = nullptr;
        e->queued_ = false;
    }
    // Moved out first: destroying a callback may run code that schedules again.
    auto dropped = std::move(events_);
    events_.clear();
    heap_.clear();
    byTag_.clear();
}

void EventTimer::reset() {
    clearAllEvents();
}

void EventTimer::logEvent(std::uint32_t id) {
    if (TimeEvent* e = find(id)) {
        e->log_ = true;
        Log::info("[TimeEvent::startLog] start logging event", idText(id));
        Log::info("[TimeEvent::startLog] event will be called in " +
                      rt::Value::numberToString(e->timeLeft()) + "ms",
                  idText(id));
    }
}

void EventTimer::logSchedule() const {
    std::string dashes(48, '-');
    std::string lines;
    bool first = true;
    // The heap array is only partly ordered, so a copy is sorted to list events in firing order.
    // Paused events are not in it and are added from events_ afterwards.
    std::vector<Slot> order = heap_;
    std::sort(order.begin(), order.end(), [](const Slot& a, const Slot& b) { return a.before(b); });
    for (const Slot& s : order) {
        lines += (first ? "" : "\n") + s.event->toString();
        first = false;
    }
    for (const auto& [id, e] : events_) {
        if (e->paused_) {
            lines += (first ? "" : "\n") + e->toString();
            first = false;
        }
    }
    Log::info("[EventTimer::update] " + std::to_string(events_.size()) +
              " event(s) scheduled : \n" + dashes + "\n" + lines + "\n" + dashes);
}

void EventTimer::update() {
    // A walk started from a callback would look at events twice.
    if (walking_) {
        return;
    }
    if (debug_) {
        logSchedule();
    }
    std::shared_ptr<bool> alive = alive_;
    walking_ = true;
    ++walkCount_;
    try {
        while (!heap_.empty()) {
            // The front is the earliest, so nothing behind it is due either. The clock is read at
            // each step, so events that fall due during a slow callback run in this walk too.
            if (heap_.front().time > currentTime()) {
                break;
            }
            // Slots hold plain pointers; this reference keeps the event alive even if its own
            // callback clears it.
            std::shared_ptr<TimeEvent> e = heap_.front().event->shared_from_this();
            removeAt(0);
            e->queued_ = false;
            // Stamped before the call, so that a callback moving its own event has it deferred.
            e->walk_ = walkCount_;
            fire(e);
            // Once the timer is destroyed no member may be touched, not even walking_, so
            // endWalk() is skipped.
            if (!*alive) {
                return;
            }
        }
    } catch (...) {
        // A callback that throws ends this walk only: the timer is left ready for the next
        // update, and the error goes on to whoever runs the frame.
        if (*alive) {
            endWalk();
        }
        throw;
    }
    endWalk();
}

void EventTimer::endWalk() {
    // Comes before the loop, or place() would defer the same events again. Those cleared or paused
    // meanwhile are dropped by place().
    walking_ = false;
    // The two lists trade places, so that neither is allocated again at every walk.
    rearmed_.swap(deferred_);
    for (auto& e : rearmed_) {
        e->deferred_ = false;
        place(e);
    }
    rearmed_.clear();
}

void EventTimer::fire(const std::shared_ptr<TimeEvent>& e) {
    std::shared_ptr<bool> alive = alive_;
    if (logs(*e)) {
        Log::info("[TimeEvent::call]", idText(e->id_));
    }
    // A call that throws still counts: its event moves on (or ends) as if it had returned,
    // then the error goes on.
    std::exception_ptr failure;
    if (e->updateFct_) {
        try {
            e->updateFct_();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // If the callback cleared its event or destroyed the timer, there is nothing left to count or
    // place.
    if (*alive && e->timer_ == this) {
        try {
            afterCall(e);
        } catch (...) {
            // The first error wins: one from the completion is kept only if the update callback
            // did not throw.
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void EventTimer::afterCall(const std::shared_ptr<TimeEvent>& e) {
    std::shared_ptr<bool> alive = alive_;
    bool finished = false;
    // With a repeat of 3 the count goes 2, 1, 0 and the third call is the last. A count of 0 is
    // not touched, which is what makes an interval endless.
    if (e->repeat_ > 0 && --e->repeat_ == 0) {
        finished = true;
        e->interval_ = 0;
        if (e->completeFct_) {
            // The event ends whether or not its completion throws.
            struct End {
                EventTimer* timer;
                const std::shared_ptr<TimeEvent>& e;
                const std::shared_ptr<bool>& alive;
                // Tests the flag first, because the completion may have destroyed the timer. A
                // completion that moves its own event does not keep it: the event is still removed
                // here.
                ~End() {
                    if (*alive && e->timer_ == timer) {
                        timer->remove(*e);
                    }
                }
            } end{this, e, alive};
            e->completeFct_();
            return;
        }
    }
    // A zero interval with calls still to make repeats once per update.
    if (finished || (e->interval_ == 0 && e->repeat_ == 0)) {
        remove(*e);
        return;
    }
    // Counts from the due time, not from now, so lateness does not add up: due at 1000 with an
    // interval of 500 and called at 1030, it is next due at 1500. After a long gap it catches up
    // by one call per update.
    e->time_ += e->interval_;
    place(e);
}

// A handle can outlive its event's place in the timer; timer_ is null by then, and this and the
// forwarding methods below do nothing.
void TimeEvent::clear() {
    if (timer_) {
        timer_->remove(*this);
    }
}

void TimeEvent::move(double time) {
    if (timer_) {
        timer_->moveEvent(id_, time);
    }
}

void TimeEvent::delay(double ms) {
    if (timer_) {
        timer_->delayEvent(id_, ms);
    }
}

void TimeEvent::pause() {
    if (timer_) {
        timer_->pauseEvent(id_);
    }
}

void TimeEvent::resume() {
    if (timer_) {
        timer_->resumeEvent(id_);
    }
}

void TimeEvent::startLog() {
    if (timer_) {
        timer_->logEvent(id_);
    }
}

double TimeEvent::timeLeft() const {
    // Needs no timer, so it also works after the event has ended. Pausing leaves time_ unchanged,
    // so the value goes on falling meanwhile.
    return time_ - rt::Clock::current().now();
}

std::string TimeEvent::toString() const {
    return "[TimeEvent id=" + std::to_string(id_) + " time=" + Log::timeText(time_) +
           " timeLeft=" + rt::Value::numberToString(timeLeft()) + "ms]";
}

}  // namespace velto
