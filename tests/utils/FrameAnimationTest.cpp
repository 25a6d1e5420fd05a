/*
 * Checks how an animation turns updates into shown frames and state events. Strip records both,
 * and the fixture moves a manual clock and the Updater at 25 frames per second, so that one update
 * is worth exactly one frame. The Updater has to run before the animation in each step, since it
 * supplies the ratio.
 */
#include "utils/FrameAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "utils/Updater.h"

namespace velto {
namespace {

class Strip : public FrameAnimation {
  public:
    explicit Strip(int frames) : frames_(frames) {
        animationEvent().add([this](const AnimationEvent& e) {
            EXPECT_EQ(e.animation(), this);
            events.push_back(e.type());
        });
    }
    int totalFrames() const override { return frames_; }
    std::vector<int> shown;
    std::vector<std::string> events;

  protected:
    void showFrame(int index) override { shown.push_back(index); }

  private:
    int frames_;
};

// Frames at 25 per second on a 25 fps loop: a ratio of 1.
class FrameAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Updater::reset();
        Updater::init([] { return 25.0; });
        // One step is taken before the test starts, so the ratio is already measured when the
        // first animation updates.
        frame();
    }
    void TearDown() override { Updater::reset(); }
    void frame() {
        clock_.advance(40);
        Updater::update();
    }
    void updates(Strip& s, int n) {
        for (int i = 0; i < n; ++i) {
            frame();
            s.update();
        }
    }
    rt::ScopedManualClock clock_;
};

using Names = std::vector<std::string>;

TEST_F(FrameAnimationTest, OneRunShowsEveryFrameThenStops) {
    // The update counts below hold only at this ratio, so the test stops here if it differs.
    ASSERT_DOUBLE_EQ(Updater::ratio(), 1);
    Strip s(10);
    s.play();
    updates(s, 9);
    EXPECT_TRUE(s.isPlaying());
    updates(s, 1);
    EXPECT_EQ(s.shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(s.isPlaying());
    // Frames are numbered from 1 while showFrame gets an index from 0. The stop goes back to frame
    // 1 without showing it, or the list above would end with another 0.
    EXPECT_EQ(s.currentFrame(), 1);
    EXPECT_EQ(s.events.front(), AnimationEvent::PLAYED);
    EXPECT_EQ(s.events.back(), AnimationEvent::STOPPED);
}

TEST_F(FrameAnimationTest, LoopingRunWrapsAndNeverStops) {
    Strip s(10);
    s.play(true);
    updates(s, 35);
    int looped = 0;
    for (const auto& e : s.events) {
        looped += e == AnimationEvent::LOOPED;
        EXPECT_NE(e, AnimationEvent::STOPPED);
    }
    // 35 updates over 10 frames pass the end three times.
    EXPECT_EQ(looped, 3);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(FrameAnimationTest, BackwardsRunStartsAtTheLastFrame) {
    Strip s(4);
    s.play(false, -1);
    updates(s, 4);
    EXPECT_EQ(s.shown, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(FrameAnimationTest, PauseAndResumeActOnlyFromTheRightState) {
    Strip s(10);
    s.pause();
    s.resume();
    EXPECT_TRUE(s.events.empty());
    s.play();
    // The animation is playing but not paused, so this sends nothing. The second pause below is
    // ignored in the same way.
    s.resume();
    s.pause();
    updates(s, 3);
    EXPECT_TRUE(s.shown.empty());
    s.pause();
    s.resume();
    EXPECT_EQ(s.events,
              (Names{AnimationEvent::PLAYED, AnimationEvent::PAUSED, AnimationEvent::RESUMED}));
}

TEST_F(FrameAnimationTest, FrameChangesOnlyWithItsWholePart) {
    Strip s(10);
    s.setFrame(3.2);
    s.setFrame(3.7);
    // Frame 3.2 showed index 2, and 3.7 has the same whole part, so nothing was sent. 0.5 lies
    // before frame 1 and 11 after frame 10: neither shows anything, yet 0.5 is kept as the current
    // frame.
    s.setFrame(0.5);
    EXPECT_EQ(s.currentFrame(), 0.5);
    s.setFrame(11);
    EXPECT_EQ(s.shown, std::vector<int>{2});
    EXPECT_EQ(s.events, Names{AnimationEvent::FRAMECHANGED});
}

// The setters write the state directly, while play, pause and setFrame also tell the listeners.
TEST_F(FrameAnimationTest, WritingPropertiesSendsNothing) {
    Strip s(10);
    s.setPlaying(true);
    s.setPaused(true);
    s.setLooping(true);
    s.setSpeed(2);
    s.setCurrentFrame(5);
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(AnimationEvent(AnimationEvent::LOOPED, &s).clone().type(), "ANIMATION/LOOPED");
}

}  // namespace
}  // namespace velto
