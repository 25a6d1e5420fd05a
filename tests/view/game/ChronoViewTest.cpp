#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "classes/GameChrono.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

// The countdown display over the live game's own countdown, on the manual clock.
class ChronoViewTest : public test::GameScreenWorld {
  protected:
    ChronoView& display() { return *view->chronoView(); }
    GameChrono& chrono() { return *game->chrono(); }
    rt::MovieClip& sweep() { return *display().findChild<rt::MovieClip>("clipMask"); }
    std::string seconds() { return display().findChild<rt::TextField>("txtTimer")->text(); }
    // The sweep frame for the time elapsed since the countdown's start.
    int sweepFrameFor(double elapsedMs) {
        double f = elapsedMs / 1000 - std::floor(elapsedMs / 1000);
        return f <= 0 ? 1 : static_cast<int>(std::ceil(f * sweep().totalFrames()));
    }
    // A countdown of `ms` as the server gives it, with the lag taken off.
    void startFor(double ms) { chrono().start(ms - Config::getNum("DEFAULT_LAG")); }
};

TEST_F(ChronoViewTest, ShownFromStartToCompleteWithAPopIn) {
    ASSERT_GT(sweep().totalFrames(), 4) << "the sweep needs frames to run through";
    EXPECT_FALSE(display().visible()) << "hidden until a countdown starts";
    startFor(5000);
    EXPECT_TRUE(display().visible());
    EXPECT_EQ(display().alpha(), 0);
    EXPECT_DOUBLE_EQ(display().scaleX(), 0.8);
    run(550);
    EXPECT_DOUBLE_EQ(display().alpha(), 1);
    EXPECT_DOUBLE_EQ(display().scaleX(), 1);
    EXPECT_DOUBLE_EQ(display().scaleY(), 1);
    // A start while it shows changes nothing: no second pop-in from 0.
    startFor(5000);
    EXPECT_DOUBLE_EQ(display().alpha(), 1);
    EXPECT_DOUBLE_EQ(display().scaleX(), 1);
    run(5100);
    EXPECT_FALSE(display().visible()) << "hidden at once when the countdown completes";
}

// The seconds field shows the whole seconds left, rounded up; the sweep runs once per elapsed
// second, so a countdown the server adjusts moves the sweep's phase with it.
TEST_F(ChronoViewTest, TheSecondsAndTheSweepFollowTheCountdown) {
    startFor(5000);
    struct Step {
        const char* what;
        double runMs;
        double adjustTo;  // 0: no adjustment
        const char* seconds;
    };
    const Step steps[] = {
        {"at the start", 0, 0, "5"},         {"a quarter second in", 250, 0, "5"},
        {"just past a second", 800, 0, "4"}, {"adjusted to 2.6 s left", 0, 2600, "3"},
        {"then a tenth on", 100, 0, "3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        run(s.runMs);
        if (s.adjustTo > 0) {
            chrono().adjust(s.adjustTo);
            run(50);
        }
        EXPECT_EQ(seconds(), s.seconds);
        EXPECT_EQ(sweep().currentFrame(), sweepFrameFor(chrono().msTotalTime()))
            << "elapsed " << chrono().msTotalTime();
    }
    // Pausing moves neither the field nor the sweep.
    chrono().pause();
    int frame = sweep().currentFrame();
    std::string shown = seconds();
    run(1500);
    EXPECT_EQ(sweep().currentFrame(), frame);
    EXPECT_EQ(seconds(), shown);
}

TEST_F(ChronoViewTest, ADisposedDisplayHearsNoMoreOfTheCountdown) {
    startFor(5000);
    run(600);
    ASSERT_TRUE(display().visible());
    std::string shown = seconds();
    int frame = sweep().currentFrame();
    display().dispose();
    EXPECT_FALSE(rt::Tweener::isTweening(static_cast<const rt::Tweenable*>(&display())));
    run(1500);
    EXPECT_EQ(seconds(), shown);
    EXPECT_EQ(sweep().currentFrame(), frame);
    run(4000);
    EXPECT_TRUE(display().visible()) << "the completion no longer reaches it";
}

}  // namespace
}  // namespace velto
