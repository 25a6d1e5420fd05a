#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace rt {

// Timers on the wall clock (rt::Clock::current()), run by a frame pump so that they keep going
// while the application's frame loop is paused. Ids start at 1; 0 means none.
class WallTimers {
  public:
    using Id = std::uint32_t;
    using Callback = std::function<void()>;

    // Runs `fn` once, `delayMs` from now (0 or less: at the next run).
    static Id setTimeout(Callback fn, double delayMs);
    // Runs `fn` every `intervalMs` (at least 1 ms) until cleared; a late run fires once and
    // the next one is due an interval after it.
    static Id setInterval(Callback fn, double intervalMs);
    // Unknown, fired or already cleared ids are ignored.
    static void clear(Id id);
    static void clearTimeout(Id id) { clear(id); }
    static void clearInterval(Id id) { clear(id); }

    // Fires the timers due now, in order of due time then of creation. A timer set while running
    // waits for the next run, even with no delay. The frame pump calls this; tests may too.
    static void run();
    // Time left before a timer fires, -1 for an unknown id.
    static double timeLeft(Id id);
    static std::size_t pending();
    // Forgets every timer (tests).
    static void reset();

  private:
    struct Timer {
        Callback fn;
        double due;
        double interval;  // 0 for a one-shot timer
        std::uint64_t order;
    };
    struct State;
    static State& state();
};

}  // namespace rt
