/*
 * Readers share one atomic pointer, where null stands for the built-in system clock; the release
 * store pairs with the acquire load, so a thread that sees an installed clock sees it fully
 * constructed.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>

namespace rt {

namespace {
SystemClock systemClock;
std::atomic<Clock*> installed{nullptr};
}  // namespace

Clock& Clock::current() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

void Clock::install(Clock* clock) {
    installed.store(clock, std::memory_order_release);
}

double SystemClock::now() const {
    using namespace std::chrono;
    return static_cast<double>(
               duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
           1000.0;
}

}  // namespace rt
