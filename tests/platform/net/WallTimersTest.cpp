/*
 * Runs timers on a clock that moves only when told, so due times are exact and no test has to
 * sleep. Each test sets timers, advances the clock and runs what is due, either directly or
 * through the frame pumps. Timers and pumps are shared static state, which the fixture clears
 * around each test.
 */
#include "platform/net/WallTimers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"

namespace rt {
namespace {

class WallTimersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FramePumps::clear();
        WallTimers::reset();
    }
    void TearDown() override {
        WallTimers::reset();
        FramePumps::clear();
    }
    // Built before SetUp and destroyed after TearDown, so the manual clock covers the whole life
    // of a test's timers.
    ScopedManualClock clock;
    std::string log;
};

TEST_F(WallTimersTest, FireInDueOrderFromTheFramePumpAndNotBefore) {
    WallTimers::setTimeout([&] { log += "b"; }, 20);
    WallTimers::setTimeout([&] { log += "a"; }, 10);
    // Due together with "b" but set later: equal due times fire in the order they were set.
    WallTimers::setTimeout([&] { log += "c"; }, 20);
    clock.advance(9.5);
    FramePumps::runAll();
    EXPECT_EQ(log, "");
    clock.advance(100);
    FramePumps::runAll();
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(WallTimers::pending(), 0u);
}

TEST_F(WallTimersTest, TimerSetWhileRunningWaitsForTheNextRun) {
    WallTimers::setTimeout(
        [&] {
            log += "1";
            // Already due when set, yet held back, so a callback that keeps setting zero timers
            // cannot trap one run forever.
            WallTimers::setTimeout([&] { log += "2"; }, 0);
        },
        0);
    WallTimers::run();
    EXPECT_EQ(log, "1");
    WallTimers::run();
    EXPECT_EQ(log, "12");
}

TEST_F(WallTimersTest, ClearedTimersNeverFireEvenWhenClearedMidRun) {
    WallTimers::Id second = 0;
    WallTimers::setTimeout([&] { WallTimers::clear(second); }, 5);
    // The first callback holds this variable by reference and so sees the id assigned here. At 10
    // both are due in the same run.
    second = WallTimers::setTimeout([&] { log += "x"; }, 6);
    WallTimers::Id third = WallTimers::setTimeout([&] { log += "y"; }, 7);
    WallTimers::clearTimeout(third);
    // Zero and unknown ids are ignored.
    WallTimers::clear(0);
    WallTimers::clear(9999);
    EXPECT_NE(second, 0u);
    clock.advance(10);
    WallTimers::run();
    EXPECT_EQ(log, "");
    EXPECT_EQ(WallTimers::timeLeft(second), -1);
}

TEST_F(WallTimersTest, IntervalRepeatsAndALateRunFiresOnce) {
    int n = 0;
    WallTimers::Id id = WallTimers::setInterval([&] { ++n; }, 100);
    EXPECT_EQ(WallTimers::timeLeft(id), 100);
    clock.advance(100);
    WallTimers::run();
    EXPECT_EQ(n, 1);
    // Ten periods pass at once, but missed calls are not made up.
    clock.advance(1000);
    WallTimers::run();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(WallTimers::timeLeft(id), 100);
    WallTimers::clearInterval(id);
    clock.advance(1000);
    WallTimers::run();
    EXPECT_EQ(n, 2);
}

TEST_F(WallTimersTest, ACallbackThatThrowsLeavesTheOthersForTheNextRun) {
    WallTimers::setTimeout([] { throw std::runtime_error("boom"); }, 1);
    WallTimers::setTimeout([&] { log += "ok"; }, 2);
    clock.advance(5);
    EXPECT_THROW(WallTimers::run(), std::runtime_error);
    // The timer that threw is gone, so this run does not throw again.
    WallTimers::run();
    EXPECT_EQ(log, "ok");
    EXPECT_EQ(WallTimers::pending(), 0u);
}

}  // namespace
}  // namespace rt
