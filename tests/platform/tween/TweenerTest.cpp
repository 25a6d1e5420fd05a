/*
 * Runs tweens on sprites and text fields against a manual clock, so progress depends only on the
 * milliseconds a test adds. The tweener's state is static and shared, so the fixture resets it
 * around each test. Its advance helper moves the clock first and then hands the new time to the
 * tweener.
 */
#include "platform/tween/Tweener.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/display/Sprite.h"
#include "platform/display/TweenProps.h"
#include "platform/text/TextField.h"

namespace {

class TweenerTest : public ::testing::Test {
  protected:
    void SetUp() override { rt::Tweener::reset(); }
    void TearDown() override { rt::Tweener::reset(); }
    void advance(double ms) {
        clock.advance(ms);
        rt::Tweener::update(clock.now());
    }
    rt::ScopedManualClock clock;
};

TEST_F(TweenerTest, DrivesDisplayObjectsAndPausesWithTheApplication) {
    auto sprite = rt::Sprite::create();
    sprite->setAlpha(0);
    sprite->setScale(0.8);
    rt::Tweener::to(sprite, 0.5,
                    {{rt::prop::ALPHA, 1}, {rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}})
        .ease(&rt::Easing::easeOutBack);
    advance(250);
    EXPECT_GT(sprite->alpha(), 0.5);
    EXPECT_TRUE(rt::Tweener::isTweening(sprite.get()));
    rt::Tweener::pauseAll();
    double held = sprite->alpha();
    // The pause outlasts the whole 0.5 s tween, so any time counted while paused would show.
    advance(1000);
    EXPECT_EQ(sprite->alpha(), held);
    rt::Tweener::resumeAll();
    // 250 ms before the pause plus 250 ms after it complete the 500 ms duration.
    advance(250);
    EXPECT_DOUBLE_EQ(sprite->alpha(), 1);
    EXPECT_DOUBLE_EQ(sprite->scaleX(), 1);
    EXPECT_FALSE(rt::Tweener::isTweening(sprite.get()));
}

TEST_F(TweenerTest, TextFieldWidthTweensItsBoxNotItsScale) {
    auto tf = rt::TextField::create();
    tf->setWidth(100);
    rt::Tweener::to(tf, 1.0, rt::prop::WIDTH, 200.0).ease(&rt::Easing::linear);
    advance(500);
    // Linear at half time: 100 + (200 - 100) * 0.5 = 150.
    EXPECT_DOUBLE_EQ(tf->boxWidth(), 150);
    EXPECT_DOUBLE_EQ(tf->scaleX(), 1);
    rt::Tweener::killTweensOf(tf);
    advance(500);
    EXPECT_DOUBLE_EQ(tf->boxWidth(), 150);
}

}  // namespace
