#pragma once

#include <string>

#include "platform/core/Signal.h"

namespace velto {

// The question countdown of a live game. The server starts, adjusts, pauses, resumes and stops
// it; in between it counts down from the wall clock on every display frame.
class GameChrono {
  public:
    static constexpr const char* EVENT_START = "start";
    static constexpr const char* EVENT_ADJUST = "adjust";
    static constexpr const char* EVENT_PAUSE = "pause";
    static constexpr const char* EVENT_RESUME = "resume";
    static constexpr const char* EVENT_SECOND_TICK = "second_tick";
    static constexpr const char* EVENT_TICK = "tick";
    static constexpr const char* EVENT_COMPLETE = "complete";

    // A stopped countdown.
    GameChrono();
    ~GameChrono();
    GameChrono(const GameChrono&) = delete;
    GameChrono& operator=(const GameChrono&) = delete;

    // Time left = ms plus the configured lag; the events "second_tick" and "tick" come first.
    void start(double ms);
    // Time left = ms, measured against the total of the last start.
    void adjust(double ms);
    // Without a time, pausing and resuming only suspend the per-frame count: the wall clock
    // runs on, so a resume without a time jumps by the paused span.
    void pause();
    void pause(double ms);
    void resume();
    void resume(double ms);
    void stop();
    void dispose();

    double msTimeLeft() const { return msTimeLeft_; }
    double msStartTime() const { return msStartTime_; }
    double startTimeTs() const { return startTimeTs_; }
    double msTotalTime() const { return msTotalTime_; }
    bool isPaused() const { return isPaused_; }
    bool isStarted() const { return msTimeLeft_ > 0; }
    // The time left in whole seconds, rounded up.
    int secondLeft() const;

    rt::Signal<const std::string&> onEvent;

  private:
    void update();
    void onFrame();
    void setCounting(bool on);

    double msTimeLeft_ = 0;
    double previousTimeLeft_ = 0;
    double msStartTime_ = 0;
    double startTimeTs_ = 0;
    double msTotalTime_ = 0;
    bool isPaused_ = false;
    rt::Connection frame_;
};

}  // namespace velto
