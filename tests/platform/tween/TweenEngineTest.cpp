/*
 * These tests drive the tween engine by hand: a manual clock is moved on, then one update runs at
 * the new time, so each expected value can be computed exactly. Tweens are made for a target and
 * its named properties, and write to it at each step from their start until they finish, are
 * killed or lose their target. The tests cover timing, which tween owns a property when two want
 * the same one, killing and pausing, and owners whose end stops their tweens. Durations and delays
 * are in seconds, the clock's steps in milliseconds.
 */
#include "platform/tween/TweenEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Lifetime.h"

namespace {

// A target that keeps its properties in a map. A property that was never set reads as 0, so a
// tween on it starts from 0 unless the test stores something first.
struct Box : rt::Tweenable {
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, double, std::less<>> props;
    int writes = 0;
    double getTweenProperty(std::string_view name) const override {
        auto it = props.find(name);
        return it == props.end() ? 0 : it->second;
    }
    void setTweenProperty(std::string_view name, double value) override {
        props[std::string(name)] = value;
        ++writes;
    }
    double operator[](const char* name) const { return getTweenProperty(name); }
};

// The box's properties, as a tweenable class declares its own.
namespace boxProp {
constexpr rt::TweenProperty<Box> X{"x"};
constexpr rt::TweenProperty<Box> Y{"y"};
constexpr rt::TweenProperty<Box> ALPHA{"alpha"};
constexpr rt::TweenProperty<Box> SCALE_X{"scaleX"};
}  // namespace boxProp

class TweenEngineTest : public ::testing::Test {
  protected:
    // Moves the manual clock on and runs one step at the new time.
    void advance(double ms) {
        clock.advance(ms);
        engine.update(clock.now());
    }

    // The clock comes before the engine, so it is in place when the engine is built and goes away
    // after it.
    rt::ScopedManualClock clock;
    rt::TweenEngine engine;
    std::shared_ptr<Box> box = std::make_shared<Box>();
};

TEST_F(TweenEngineTest, MovesFromTheValueAtStartToTheEndAlongTheCurve) {
    box->props["x"] = 100;
    bool done = false;
    engine.to(box, 1.0, {{boxProp::X, 200}, {boxProp::ALPHA, 1}})
        .ease(&rt::Easing::linear)
        .onComplete([&] { done = true; });
    advance(250);
    // A quarter of the way from 100 to 200 is 125; alpha was never set and so runs from 0.
    EXPECT_DOUBLE_EQ((*box)["x"], 125);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.25);
    advance(500);
    EXPECT_DOUBLE_EQ((*box)["x"], 175);
    EXPECT_FALSE(done);
    // This step goes to 1150 ms, past the end. The value stops at exactly 200, and the finished
    // tween leaves the engine in the same step.
    advance(400);
    EXPECT_DOUBLE_EQ((*box)["x"], 200);
    EXPECT_TRUE(done);
    EXPECT_EQ(engine.count(), 0u);
}

TEST_F(TweenEngineTest, DelayWaitsAndStartValueIsReadWhenTheTweenStarts) {
    box->props["alpha"] = 0;
    bool started = false;
    engine.to(box, 0.5, boxProp::ALPHA, 1.0).delay(1.0).ease(&rt::Easing::linear).onStart([&] {
        started = true;
    });
    advance(500);
    box->props["alpha"] = 0.5;  // set while the tween waits: the tween starts from here
    advance(400);
    EXPECT_FALSE(started);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.5);
    advance(350);  // 250 ms into the 500 ms run
    EXPECT_TRUE(started);
    // The start value was read as 0.5 after the delay, and half of the run has passed: 0.5 + 0.5 x
    // 0.5 = 0.75.
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.75);
}

TEST_F(TweenEngineTest, ExplicitStartValueAndDefaultCurve) {
    // From 0 to 1 the property equals the curve's own output, so it can be compared with the
    // default curve directly.
    engine.to(box, 1.0, boxProp::SCALE_X, 1.0).from(boxProp::SCALE_X, 0);
    advance(500);
    EXPECT_DOUBLE_EQ((*box)["scaleX"], rt::Easing::defaultCurve()(0.5));
}

TEST_F(TweenEngineTest, NewTweenTakesOverASharedPropertyWhenItStartsNotWhenMade) {
    bool firstDone = false;
    engine.to(box, 1.0, {{boxProp::ALPHA, 1}, {boxProp::X, 100}})
        .ease(&rt::Easing::linear)
        .onComplete([&] { firstDone = true; });
    engine.to(box, 1.0, boxProp::ALPHA, 0.0).delay(0.5).ease(&rt::Easing::linear);
    advance(250);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.25);  // the delayed tween has not taken over yet
    advance(250);
    // The second starts at 0.5 from the first's 0.5, and owns alpha from now on.
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.5);
    advance(250);
    // The second tween is a quarter into its way from 0.5 to 0. Had the first still written alpha,
    // it would be at 0.75.
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.375);
    EXPECT_DOUBLE_EQ((*box)["x"], 75);  // the first goes on with what it kept
    advance(250);
    // Losing one property does not stop the first tween from completing, because it still had x to
    // finish.
    EXPECT_TRUE(firstDone);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.25);
    advance(500);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0);
}

TEST_F(TweenEngineTest, TweenLeftWithoutPropertiesIsKilledWithoutCompleting) {
    bool done = false;
    engine.to(box, 1.0, boxProp::Y, 50.0).onComplete([&] { done = true; });
    advance(100);
    engine.to(box, 0.2, boxProp::Y, 0.0);
    advance(100);
    // The new tween has started and taken y, the first one's only property, so just the new one is
    // left.
    EXPECT_EQ(engine.count(), 1u);
    advance(2000);
    EXPECT_FALSE(done);
    EXPECT_DOUBLE_EQ((*box)["y"], 0);
}

TEST_F(TweenEngineTest, OtherTargetsAndOtherPropertiesAreNotTakenOver) {
    auto other = std::make_shared<Box>();
    engine.to(box, 1.0, boxProp::X, 100.0).ease(&rt::Easing::linear);
    engine.to(other, 1.0, boxProp::X, 10.0).ease(&rt::Easing::linear);
    engine.to(box, 1.0, boxProp::Y, 10.0).ease(&rt::Easing::linear);
    // A takeover needs both the same target and the same property. Here each pair differs in one
    // of them, so the three run side by side.
    advance(500);
    EXPECT_DOUBLE_EQ((*box)["x"], 50);
    EXPECT_DOUBLE_EQ((*other)["x"], 5);
    EXPECT_DOUBLE_EQ((*box)["y"], 5);
}

TEST_F(TweenEngineTest, KillByTargetStopsWaitingAndRunningTweensOfThatTargetOnly) {
    auto other = std::make_shared<Box>();
    int completions = 0;
    engine.to(box, 1.0, boxProp::X, 100.0).onComplete([&] { ++completions; });
    engine.to(box, 1.0, boxProp::Y, 100.0).delay(2).onComplete([&] { ++completions; });
    engine.to(other, 1.0, boxProp::X, 100.0).onComplete([&] { ++completions; });
    advance(200);
    EXPECT_TRUE(engine.isTweening(box.get()));
    // The value is recorded rather than computed, since this tween runs on the default curve.
    double xAtKill = (*box)["x"];
    engine.killTweensOf(box);
    EXPECT_FALSE(engine.isTweening(box.get()));
    advance(5000);
    EXPECT_DOUBLE_EQ((*box)["x"], xAtKill);
    EXPECT_DOUBLE_EQ((*box)["y"], 0);
    // The one completion belongs to the other target; killed tweens do not call back.
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenEngineTest, KillOneTweenOrOneProperty) {
    auto a = engine.to(box, 1.0, boxProp::X, 100.0).ease(&rt::Easing::linear);
    engine.to(box, 1.0, {{boxProp::Y, 100}, {boxProp::ALPHA, 1}}).ease(&rt::Easing::linear);
    advance(100);
    a.kill();
    EXPECT_FALSE(a.active());
    // Only y is taken out of the two-property tween. It stays at the 10 it had reached after 100
    // ms, while alpha goes on to its end.
    engine.killTweensOf(box.get(), boxProp::Y);
    advance(900);
    EXPECT_DOUBLE_EQ((*box)["x"], 10);
    EXPECT_DOUBLE_EQ((*box)["y"], 10);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 1);
}

TEST_F(TweenEngineTest, DestroyedTargetIsNeitherKeptAliveNorTouched) {
    std::weak_ptr<Box> watch = box;
    bool called = false;
    engine.to(box, 1.0, boxProp::X, 100.0).onUpdate([&] { called = true; }).onComplete([&] {
        called = true;
    });
    box.reset();
    // The target is gone as soon as the test lets go of it, so the engine holds no owning
    // reference, even with a tween pending.
    EXPECT_TRUE(watch.expired());
    advance(2000);
    EXPECT_FALSE(called);
    EXPECT_EQ(engine.count(), 0u);
}

TEST_F(TweenEngineTest, PauseStopsTimeAndResumeGoesOnFromThere) {
    engine.to(box, 1.0, boxProp::X, 100.0).delay(0.5).ease(&rt::Easing::linear);
    advance(250);
    engine.pauseAll();
    // Ten seconds go by on the clock but count neither towards the delay nor towards the run.
    advance(10000);
    EXPECT_DOUBLE_EQ((*box)["x"], 0);
    engine.resumeAll();
    advance(500);  // 250 of delay left, then 250 of the run
    EXPECT_DOUBLE_EQ((*box)["x"], 25);
}

TEST_F(TweenEngineTest, FrameTweenIsLinearToTheLastFrame) {
    box->props["frame"] = 1;
    bool done = false;
    engine.toFrame(box, 41, 4.0).onComplete([&] { done = true; });
    advance(1000);
    // From frame 1 to 41 in 4 s is 10 frames a second, so 11 after one second. No curve is set
    // here, so toFrame() must choose the linear one itself.
    EXPECT_DOUBLE_EQ((*box)["frame"], 11);
    advance(3000);
    EXPECT_DOUBLE_EQ((*box)["frame"], 41);
    EXPECT_TRUE(done);
}

TEST_F(TweenEngineTest, GetterSetterTweenWithOwnerAndKey) {
    struct Track {
        double volume = 1;
    };
    auto track = std::make_shared<Track>();
    std::vector<double> seen;
    // The callbacks capture a plain pointer, so they do not keep the owner alive. They must not
    // run after it is gone, which is what handing the owner to the engine ensures.
    Track* raw = track.get();
    engine
        .value(
            track, "volume", [raw] { return raw->volume; }, [raw](double v) { raw->volume = v; },
            0.0, 1.0)
        .ease(&rt::Easing::linear)
        .onUpdate([&] { seen.push_back(raw->volume); });
    advance(500);
    EXPECT_DOUBLE_EQ(track->volume, 0.5);
    engine.killTweensOf(track.get());
    advance(500);
    // A single entry shows that nothing was written or called after the kill by owner.
    EXPECT_EQ(seen, (std::vector<double>{0.5}));

    double counter = 12;
    rt::Lifetime life;
    // This form takes a lifetime as owner, and an address with a name as the key. The tween runs
    // from the getter's 12 to 15 and does not depend on the track dropped below.
    engine.value(
        life, &counter, "n", [&] { return counter; }, [&](double v) { counter = v; }, 15, 0.5);
    track.reset();
    advance(600);
    EXPECT_DOUBLE_EQ(counter, 15);
}

TEST_F(TweenEngineTest, CallbacksMayKillAndMakeTweens) {
    int second = 0;
    engine.to(box, 0.1, boxProp::X, 1.0).onComplete([&] {
        // This kill happens while the engine is inside its update, and it also hits the tween
        // whose callback is running.
        engine.killTweensOf(box);
        engine.to(box, 0.1, boxProp::X, 2.0).onComplete([&] { ++second; });
    });
    engine.to(box, 1.0, boxProp::Y, 1.0);
    advance(100);
    EXPECT_EQ(engine.count(), 1u);  // y was killed, the new x waits for the next step
    advance(100);
    EXPECT_EQ(second, 1);
    EXPECT_DOUBLE_EQ((*box)["x"], 2);
    // The x tween was made first and its callback killed y before y was stepped, so y was never
    // written.
    EXPECT_DOUBLE_EQ((*box)["y"], 0);
}

TEST_F(TweenEngineTest, ZeroDurationAndDelayedCall) {
    // A tween without duration jumps to its end at the next step, with no division by a zero
    // length.
    engine.to(box, 0, boxProp::X, 7.0);
    int called = 0;
    rt::Lifetime life;
    engine.delayedCall(life, 0.3, [&] { ++called; });
    advance(16);
    EXPECT_DOUBLE_EQ((*box)["x"], 7);
    EXPECT_EQ(called, 0);
    advance(300);
    EXPECT_EQ(called, 1);
}

// A paused target stands still, running or waiting, while others move; resumed, it goes on
// from where it stood, its delay shifted by the pause.
TEST_F(TweenEngineTest, PausingOneTargetFreezesItsTweensAndDelaysOnly) {
    auto other = std::make_shared<Box>();
    engine.to(box, 1.0, boxProp::X, 100.0).ease(&rt::Easing::linear);
    engine.to(box, 0.5, boxProp::ALPHA, 1.0).delay(1.0).ease(&rt::Easing::linear);
    engine.to(other, 1.0, boxProp::X, 100.0).ease(&rt::Easing::linear);
    advance(500);
    engine.pauseTweensOf(box.get());
    engine.pauseTweensOf(box.get());  // a second pause keeps the first moment
    advance(2000);
    EXPECT_DOUBLE_EQ((*box)["x"], 50);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0);
    // The other target ran to its end in the meantime, which shows that the engine's time went on.
    EXPECT_DOUBLE_EQ((*other)["x"], 100);
    engine.resumeTweensOf(box.get());
    advance(250);
    // Only 500 + 250 ms of running time count for this target, so x is at 75.
    EXPECT_DOUBLE_EQ((*box)["x"], 75);
    advance(250);  // 1 s of running time: the delayed tween starts now
    EXPECT_DOUBLE_EQ((*box)["x"], 100);
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0);
    advance(250);
    // The delayed tween is 250 ms into its 500 ms run.
    EXPECT_DOUBLE_EQ((*box)["alpha"], 0.5);
}

// An owned tween ends with its owner, waiting or running, without its callbacks; what the owner
// holds afterwards is held anew, and an owner that ends after the engine is gone touches nothing.
TEST_F(TweenEngineTest, OwnedTweensEndWithTheirOwner) {
    int calls = 0;
    {
        rt::Lifetime owner;
        engine.to(owner, box, 1.0, boxProp::X, 100.0).ease(&rt::Easing::linear).onComplete([&] {
            ++calls;
        });
        engine.to(owner, box, 1.0, boxProp::Y, 100.0).delay(2).onStart([&] { ++calls; });
        engine.delayedCall(owner, 0.5, [&] { ++calls; });
        advance(250);
        EXPECT_EQ(engine.count(), 3u);
        owner.end();
        // end() takes out the tweens at once, without waiting for an update, and that includes the
        // one still in its delay and the delayed call.
        EXPECT_EQ(engine.count(), 0u);
        advance(3000);
        EXPECT_DOUBLE_EQ((*box)["x"], 25);
        EXPECT_DOUBLE_EQ((*box)["y"], 0);
        EXPECT_EQ(calls, 0);

        engine.to(owner, box, 0.1, boxProp::X, 0.0).onComplete([&] { ++calls; });
        advance(100);
        EXPECT_EQ(calls, 1) << "an ended owner takes new tweens";
        engine.delayedCall(owner, 1, [&] { ++calls; });
    }
    advance(2000);
    EXPECT_EQ(calls, 1) << "the owner's destruction ended its delayed call";

    // This owner outlives its engine. Its destruction runs after the engine's, so it must not
    // reach back into it; the check is that the reset goes through quietly.
    auto late = std::make_unique<rt::Lifetime>();
    {
        rt::TweenEngine gone;
        gone.to(*late, box, 1.0, boxProp::X, 5.0);
    }
    late.reset();
}

// A tween's own callback may end its owner, and with it its siblings.
TEST_F(TweenEngineTest, AnOwnerEndedFromItsOwnTweenStopsTheRest) {
    rt::Lifetime owner;
    int calls = 0;
    engine.delayedCall(owner, 0.1, [&] {
        ++calls;
        owner.end();
    });
    engine.delayedCall(owner, 0.1, [&] { ++calls; });
    // Both calls are due in this one step. The first ends the owner during the update, so the
    // engine has to notice that the second is gone before calling it.
    advance(200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.count(), 0u);
}

}  // namespace
