/*
 * Drives a GameChrono with a manual clock and compares the time left and the exact order of its
 * events. frame moves the clock and then runs the Updater, which makes the countdown read the time
 * again; take empties the event list, so the next check sees what came after it. The Updater and
 * DEFAULT_LAG have to be set before a start, because start adds that lag of 500 ms to the duration
 * it is given.
 */
#include "classes/GameChrono.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "utils/Config.h"
#include "utils/Updater.h"

namespace velto {
namespace {

class GameChronoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Updater::init({}, false);
        Config::setValue("DEFAULT_LAG", 500);
        chrono.onEvent.add([this](const std::string& e) { events.push_back(e); });
    }
    void TearDown() override {
        // The listener captures the fixture, so chrono lets go of it here, before the members are
        // destroyed.
        chrono.dispose();
        Updater::reset();
        Config::reset();
    }
    void frame(double ms) {
        clock.advance(ms);
        Updater::update();
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    rt::ScopedManualClock clock;
    GameChrono chrono;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(GameChronoTest, StartAddsTheLagAndTicksBeforeStart) {
    chrono.start(20000);
    EXPECT_EQ(chrono.msTimeLeft(), 20500);
    // Seconds are rounded up: 20500 ms shows as 21.
    EXPECT_EQ(chrono.secondLeft(), 21);
    EXPECT_EQ(chrono.startTimeTs(), clock.now());
    EXPECT_EQ(take(), (Events{"second_tick", "tick", "start"}));
}

TEST_F(GameChronoTest, CountsFromTheWallClockNotFromFrames) {
    chrono.start(2000);
    take();
    // Of the 2500 ms, 2100 are left after this frame, still shown as 3 seconds, so no second_tick
    // comes. The next frame leaves 1950, shown as 2.
    frame(400);
    EXPECT_EQ(chrono.msTimeLeft(), 2100);
    EXPECT_EQ(take(), (Events{"tick"}));
    frame(150);
    EXPECT_EQ(chrono.msTimeLeft(), 1950);
    EXPECT_EQ(chrono.msTotalTime(), 550);
    EXPECT_EQ(take(), (Events{"second_tick", "tick"}));
}

// adjust adds no lag. With 5000 of 20500 ms left, 15500 count as elapsed, and the start timestamp
// moves back by that amount to match.
TEST_F(GameChronoTest, AdjustKeepsTheStartTotal) {
    chrono.start(20000);
    take();
    chrono.adjust(5000);
    EXPECT_EQ(chrono.msTotalTime(), 15500);
    EXPECT_EQ(chrono.startTimeTs(), clock.now() - 15500);
    EXPECT_EQ(chrono.msStartTime(), 20500);
    EXPECT_EQ(take(), (Events{"second_tick", "tick", "adjust"}));
}

// The 2000 ms spent paused are charged on resume, and one more passes in the frame: 8000 - 2000 -
// 1 = 5999.
TEST_F(GameChronoTest, ResumeWithoutTimeCountsThePausedSpan) {
    chrono.start(20000);
    chrono.pause(8000);
    take();
    frame(2000);
    EXPECT_EQ(chrono.msTimeLeft(), 8000) << "paused";
    chrono.resume();
    frame(1);
    EXPECT_EQ(chrono.msTimeLeft(), 5999);
}

// A time given to resume replaces the count, so the 3000 ms of pause cost nothing: 7000 - 1000 =
// 6000.
TEST_F(GameChronoTest, PauseAndResumeWithATimeSetItExactly) {
    chrono.start(20000);
    take();
    chrono.pause(8000);
    EXPECT_EQ(take(), (Events{"pause", "second_tick", "tick", "adjust"}));
    frame(3000);
    chrono.resume(7000);
    EXPECT_EQ(take(), (Events{"resume", "second_tick", "tick", "adjust"}));
    frame(1000);
    EXPECT_EQ(chrono.msTimeLeft(), 6000);
}

TEST_F(GameChronoTest, AFrameThatReachesZeroCompletesOnceAndStopsCounting) {
    const double overshoot[] = {0, 30};
    for (double extra : overshoot) {
        SCOPED_TRACE(extra);
        chrono.start(500);
        take();
        // 500 ms plus the lag end exactly at 1000. With 30 ms more the time left is held at 0 and
        // does not go negative.
        frame(1000 + extra);
        EXPECT_EQ(chrono.msTimeLeft(), 0);
        EXPECT_EQ(take(), (Events{"second_tick", "tick", "complete"}));
        frame(100);
        EXPECT_TRUE(take().empty()) << "no count once stopped";
        EXPECT_FALSE(chrono.isStarted());
    }
}

// A countdown that is not running has no tick to send, so complete comes alone.
TEST_F(GameChronoTest, StopOnAStoppedCountdownCompletesAgainOnly) {
    chrono.stop();
    EXPECT_EQ(take(), (Events{"complete"}));
    chrono.start(1000);
    take();
    chrono.stop();
    EXPECT_EQ(take(), (Events{"second_tick", "tick", "complete"}));
}

TEST_F(GameChronoTest, AdjustToAPositiveTimeStartsCounting) {
    chrono.adjust(3000);
    take();
    frame(1000);
    EXPECT_EQ(chrono.msTimeLeft(), 2000);
}

// The time stays at 5000 plus the lag, and the listeners are gone. TearDown disposes a second
// time, so dispose must bear being repeated.
TEST_F(GameChronoTest, DisposeStopsTheFrameCount) {
    chrono.start(5000);
    chrono.dispose();
    frame(1000);
    EXPECT_EQ(chrono.msTimeLeft(), 5500);
    EXPECT_EQ(chrono.onEvent.numListeners(), 0u);
}

}  // namespace
}  // namespace velto
