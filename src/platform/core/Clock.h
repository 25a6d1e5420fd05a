#pragma once

#include <cstdint>

namespace rt {

// Wall-clock milliseconds, read through an interface so that tests can drive time.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch, with a fraction.
    virtual double now() const = 0;

    // The clock every runtime piece reads; the system clock unless a test installed another.
    static Clock& current();
    // Installs a clock (nullptr restores the system clock). The caller keeps ownership.
    static void install(Clock* clock);
};

class SystemClock : public Clock {
  public:
    double now() const override;
};

// A clock that moves only when told to: the time source of every test.
class ManualClock : public Clock {
  public:
    explicit ManualClock(double startMs = 1'000'000) : now_(startMs) {}
    double now() const override { return now_; }
    void set(double ms) { now_ = ms; }
    void advance(double ms) { now_ += ms; }

  private:
    double now_;
};

// Installs a manual clock for the lifetime of the object.
class ScopedManualClock : public ManualClock {
  public:
    explicit ScopedManualClock(double startMs = 1'000'000) : ManualClock(startMs) {
        Clock::install(this);
    }
    ~ScopedManualClock() override { Clock::install(nullptr); }
};

}  // namespace rt
