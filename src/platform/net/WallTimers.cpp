/*
 * Keeps timers in one map and fires them from a frame pump that is registered when a timer is set.
 * A run first collects what is due, sorts it, then looks each timer up again before calling it,
 * because callbacks may set or clear timers. The order number breaks ties between equal due times
 * and tells whether an entry is still the one collected.
 */
#include "platform/net/WallTimers.h"

#include <algorithm>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/core/StaticResets.h"

namespace rt {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "WallTimers", [] { WallTimers::reset(); });
}  // namespace

struct WallTimers::State {
    std::map<Id, Timer> timers;
    Id nextId = 1;
    std::uint64_t nextOrder = 1;
    std::uint64_t pumpId = 0;
};

WallTimers::State& WallTimers::state() {
    // Never destroyed: objects of other static lifetimes clear their timers from their
    // destructors at exit, which may run after this one's would have.
    static State* s = new State;
    return *s;
}

namespace {

// Checked at each new timer, since the pump registered earlier may have been removed from the
// frame pumps.
void ensurePump(std::uint64_t& pumpId) {
    if (pumpId == 0 || !FramePumps::has(pumpId)) {
        pumpId = FramePumps::add("timers", [] { WallTimers::run(); });
    }
}

}  // namespace

WallTimers::Id WallTimers::setTimeout(Callback fn, double delayMs) {
    State& s = state();
    ensurePump(s.pumpId);
    Id id = s.nextId++;
    // The id counter has wrapped around; 0 is skipped because it means no timer.
    if (s.nextId == 0) {
        s.nextId = 1;
    }
    s.timers[id] =
        Timer{std::move(fn), Clock::current().now() + std::max(0.0, delayMs), 0, s.nextOrder++};
    return id;
}

WallTimers::Id WallTimers::setInterval(Callback fn, double intervalMs) {
    double every = std::max(1.0, intervalMs);
    Id id = setTimeout(std::move(fn), every);
    // The timer starts as a one-shot due after one interval; setting this field makes it repeat.
    state().timers[id].interval = every;
    return id;
}

void WallTimers::clear(Id id) {
    state().timers.erase(id);
}

void WallTimers::run() {
    State& s = state();
    const double now = Clock::current().now();
    const std::uint64_t limit = s.nextOrder;
    std::vector<std::pair<double, std::pair<std::uint64_t, Id>>> due;
    for (const auto& [id, t] : s.timers) {
        if (t.due <= now && t.order < limit) {
            due.push_back({t.due, {t.order, id}});
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& d : due) {
        Id id = d.second.second;
        auto it = s.timers.find(id);
        // Cleared by an earlier callback of this run.
        if (it == s.timers.end() || it->second.order != d.second.first) {
            continue;
        }
        // Copied and rescheduled or erased before the call, so the callback may clear its own
        // timer without destroying the function being run.
        Callback fn = it->second.fn;
        if (it->second.interval > 0) {
            double next = it->second.due + it->second.interval;
            // Keeps to the original rhythm unless a whole interval was missed: due at 100, every
            // 50, a run at 120 gives 150, but a run at 170 gives 220.
            it->second.due = next > now ? next : now + it->second.interval;
            it->second.order = s.nextOrder++;
        } else {
            s.timers.erase(it);
        }
        if (fn) {
            fn();
        }
    }
}

double WallTimers::timeLeft(Id id) {
    auto& timers = state().timers;
    auto it = timers.find(id);
    if (it == timers.end()) {
        return -1;
    }
    return std::max(0.0, it->second.due - Clock::current().now());
}

std::size_t WallTimers::pending() {
    return state().timers.size();
}

void WallTimers::reset() {
    state().timers.clear();
}

}  // namespace rt
