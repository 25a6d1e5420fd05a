/*
 * Keeps timers in a map by id and fires those whose due time has passed on the supplied clock.
 * Nothing fires by itself: the owner asks nextDue how long it may sleep and then calls run.
 * Callbacks may add or clear timers, so run searches the map afresh for each one it fires.
 */
#include "platform/worker/WorkerTimers.h"

#include <cmath>

namespace rt {

WorkerTimers::Id WorkerTimers::add(double ms, bool repeat, std::function<void()> fn) {
    Id id = next_++;
    // Id 0 is skipped on wrap-around, since run uses it for "none found".
    if (next_ == 0) {
        next_ = 1;
    }
    double period = ms > 0 ? ms : 0;
    timers_[id] = Timer{now_() + period, period, repeat, std::move(fn)};
    return id;
}

std::optional<double> WorkerTimers::nextDue() const {
    std::optional<double> best;
    for (const auto& [id, t] : timers_) {
        if (!best || t.due < *best) {
            best = t.due;
        }
    }
    return best;
}

void WorkerTimers::run() {
    // Bounded so that a zero-period interval cannot spin here forever.
    for (int guard = 0; guard < 10000; ++guard) {
        double now = now_();
        Id pick = 0;
        double due = 0;
        for (const auto& [id, t] : timers_) {
            if (t.due <= now && (pick == 0 || t.due < due)) {
                pick = id;
                due = t.due;
            }
        }
        if (pick == 0) {
            return;
        }
        auto it = timers_.find(pick);
        // Copied out first, as the callback may clear its own timer.
        std::function<void()> fn = it->second.fn;
        if (it->second.repeat && it->second.period > 0) {
            double p = it->second.period;
            double next = it->second.due + p;
            // Due 100, period 50, now 270: next is 150, floor(120 / 50 + 1) = 3 periods are added,
            // giving 300.
            if (next <= now) {
                next += std::floor((now - next) / p + 1) * p;
            }
            it->second.due = next;
        } else {
            timers_.erase(it);
        }
        fn();
    }
}

}  // namespace rt
