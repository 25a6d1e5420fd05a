/*
 * Drives the frame loop with a hand-moved clock, so every delta, rate and due time is exact. The
 * loop's state is static and shared by the tests, which is why the fixture resets it around each
 * one. A test normally calls init, registers listeners or timer events, then steps time with the
 * frame helper and checks what ran. Pausing, manual mode, exceptions and the time before init are
 * covered as well.
 */
#include "utils/Updater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Clock.h"

namespace velto {
namespace {

constexpr double T0 = 1'000'000;

class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override { Updater::reset(); }
    void TearDown() override { Updater::reset(); }

    void frame(double ms) {
        clock_.advance(ms);
        Updater::update();
    }

    // As a member, the clock is in place before SetUp runs and outlives TearDown, so both resets
    // happen under manual time.
    rt::ScopedManualClock clock_{T0};
};

TEST_F(UpdaterTest, FrameMeasuresDeltaAndRatio) {
    Updater::init();
    EXPECT_EQ(Updater::startTime(), T0);
    EXPECT_EQ(Updater::applicationFPS(), 30);
    frame(40);
    EXPECT_EQ(Updater::totalTime(), T0 + 40);
    EXPECT_DOUBLE_EQ(Updater::deltaTime(), 40);
    // The ratio is the delta measured in nominal frames: 40 ms * 30 fps / 1000 = 1.2. A time scale
    // of 2 doubles both the delta and the ratio below.
    EXPECT_DOUBLE_EQ(Updater::ratio(), 1.2);
    Updater::setTimeScale(2);
    frame(40);
    EXPECT_DOUBLE_EQ(Updater::deltaTime(), 80);
    EXPECT_DOUBLE_EQ(Updater::ratio(), 2.4);
    // A frame on which the clock stands still keeps the previous delta.
    frame(0);
    EXPECT_DOUBLE_EQ(Updater::deltaTime(), 80);
    Updater::setOffsetTime(1000);
    frame(10);
    // Real steps add up to 40 + 40 + 0 + 10 = 90 ms, plus the offset of 1000. The time scale of 2
    // does not stretch the total time.
    EXPECT_EQ(Updater::totalTime(), T0 + 1090);
}

TEST_F(UpdaterTest, RatioUsesTheRateReadAtThePreviousFrame) {
    double fps = 25;
    Updater::init([&] { return fps; });
    frame(40);
    EXPECT_DOUBLE_EQ(Updater::ratio(), 1);
    fps = 50;
    frame(40);
    // This frame reads the new rate of 50 but still computes with 25: 40 * 25 / 1000 = 1. The next
    // frame uses 50 and gets 2.
    EXPECT_DOUBLE_EQ(Updater::ratio(), 1);
    EXPECT_EQ(Updater::applicationFPS(), 50);
    frame(40);
    EXPECT_DOUBLE_EQ(Updater::ratio(), 2);
}

TEST_F(UpdaterTest, RealFpsIsTheMeasuredRateForAnyTimeScale) {
    for (double scale : {1.0, 2.0, 0.5, 0.0, -1.0}) {
        SCOPED_TRACE(scale);
        Updater::reset();
        Updater::init();
        Updater::setTimeScale(scale);
        // The measured rate is refreshed after DELTA_FPS frames. It comes from unscaled time, 1000
        // / 40 = 25, so a scale of zero or below must not disturb it.
        for (int i = 0; i < Updater::DELTA_FPS; ++i) {
            frame(40);
        }
        EXPECT_EQ(Updater::realFPS(), 25);
        EXPECT_TRUE(std::isfinite(Updater::ratio()));
    }
}

TEST_F(UpdaterTest, RealFpsStaysPutWhenTheClockNeverMoved) {
    Updater::init();
    for (int i = 0; i < Updater::DELTA_FPS; ++i) {
        frame(0);
    }
    // With no elapsed time there is nothing to divide by, so the initial 30 has to survive.
    EXPECT_EQ(Updater::realFPS(), 30);
}

TEST_F(UpdaterTest, ListenersRunAfterTheScheduledCallbacksOfTheFrame) {
    Updater::init();
    std::vector<std::string> order;
    // Registered before the timer event on purpose: the expected order must come from the loop,
    // not from registration.
    Updater::addListener([&] { order.push_back("listener"); });
    Updater::timer().addEventFromNow(10, [&] { order.push_back("timer"); });
    frame(10);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "listener"}));
}

TEST_F(UpdaterTest, PausedLoopRunsNothingAndCatchesUpAfterTheResume) {
    Updater::init();
    std::vector<std::string> calls;
    int frames = 0;
    Updater::addListener([&] { ++frames; });
    Updater::timer().addEventFromNow(500, [&] { calls.push_back("b"); });
    Updater::timer().addEventFromNow(200, [&] { calls.push_back("a"); });
    int ticks = 0;
    Updater::timer().addInterval(100, 0, [&] { ++ticks; });
    frame(40);
    Updater::pauseApplication();
    for (int i = 0; i < 25; ++i) {
        frame(40);
    }
    Updater::enterFrame();
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ticks, 0);

    Updater::resumeApplication();
    frame(40);
    EXPECT_DOUBLE_EQ(Updater::deltaTime(), 25 * 40 + 40);
    // Overdue events run by due time, 200 before 500, although "b" was added first. The interval
    // fires just once in this frame, however many of its periods have passed.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ticks, 1);
    // 1080 ms elapsed: ten due times in all, one per frame while overdue.
    for (int i = 0; i < 12; ++i) {
        frame(0);
    }
    // Due times 100 to 1000 make ten ticks. One ran on the resume frame, nine of the twelve still
    // frames run the rest, and the last three find nothing due before 1100.
    EXPECT_EQ(ticks, 10);
}

// A scheduled callback that throws out of a frame leaves the schedule running: the events
// due later still fire on the frames after it.
TEST_F(UpdaterTest, AThrowingScheduledCallbackLeavesLaterFramesRunning) {
    Updater::init();
    std::vector<std::string> calls;
    Updater::timer().addEventFromNow(10, [] { throw std::runtime_error("boom"); });
    Updater::timer().addEventFromNow(50, [&] { calls.push_back("later"); });
    Updater::timer().addInterval(20, 0, [&] { calls.push_back("tick"); });
    clock_.advance(20);
    EXPECT_THROW(Updater::update(), std::runtime_error);
    frame(20);
    frame(20);
    // The throw at 20 ms cuts that frame short, so the tick due at 20 runs at 40 ms. At 60 ms the
    // tick due at 40 comes before the event due at 50, and the tick due at 60 has to wait.
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "tick", "later"}));
}

TEST_F(UpdaterTest, InitRunsOnceAndEnterFrameHonoursManualMode) {
    Updater::init({}, false);
    std::uint32_t id = Updater::timer().addEventFromNow(1, [] {});
    // A second init must change nothing: the pending event survives, and enterFrame stays inactive
    // as the false above asked, leaving update as the way to run a frame.
    Updater::init();
    EXPECT_NE(Updater::timer().getEventById(id), nullptr);
    int frames = 0;
    Updater::addListener([&] { ++frames; });
    clock_.advance(10);
    Updater::enterFrame();
    EXPECT_EQ(frames, 0);
    Updater::update();
    EXPECT_EQ(frames, 1);
}

TEST_F(UpdaterTest, NothingRunsBeforeInit) {
    int frames = 0;
    Updater::addListener([&] { ++frames; });
    frame(10);
    Updater::enterFrame();
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(Updater::isInitialised());
}

TEST_F(UpdaterTest, TimeScaleRejectsNonFiniteFactors) {
    Updater::init();
    Updater::setTimeScale(std::nan(""));
    Updater::setTimeScale(INFINITY);
    // NaN and infinity are ignored and leave the previous factor in place, while zero is accepted
    // and freezes the ratio at 0.
    EXPECT_EQ(Updater::timeScale(), 1);
    Updater::setTimeScale(0);
    frame(40);
    EXPECT_EQ(Updater::ratio(), 0);
}

}  // namespace
}  // namespace velto
