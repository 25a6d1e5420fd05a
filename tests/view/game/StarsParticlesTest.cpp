/*
 * Runs the star burst on a simulated clock and checks its size, motion and end on desktop and
 * mobile. An effect is created, added to the owner and started; its emitter then holds the
 * particles and its renderer their images. When the last star dies the effect reports completion,
 * leaves its parent and lets go of both, after which it cannot be started again.
 */
#include "view/game/StarsParticles.h"

#include "view/game/MySimpleStar.h"
#include "view/game/ParticleEffectWorld.h"

namespace velto::test {
namespace {

class StarsParticlesTest : public ParticleEffectWorld {};

TEST_F(StarsParticlesTest, CountIsClampedPerDevice) {
    struct Case {
        bool mobile;
        std::optional<int> count;
        int stars;
    };
    // A missing count gives the device's maximum, 20 on desktop or 15 on mobile. Other requests
    // are held between 5 and that maximum, so 3 becomes 5 and 100 becomes 20 or 15.
    const Case cases[] = {
        {false, std::nullopt, 20}, {false, 3, 5}, {false, 12, 12}, {false, 100, 20},
        {true, std::nullopt, 15},  {true, 3, 5},  {true, 100, 15},
    };
    for (const Case& c : cases) {
        Device::type = c.mobile ? Device::TYPE_MOBILE : Device::TYPE_DESKTOP;
        auto stars = StarsParticles::create();
        owner->addChild(stars);
        stars->start(c.count);
        EXPECT_EQ(int(stars->emitter()->particles().size()), c.stars)
            << c.mobile << " " << c.count.value_or(-1);
        EXPECT_EQ(stars->renderer()->numChildren(), c.stars);
        stars->destroy();
    }
}

TEST_F(StarsParticlesTest, CompletesThenLeavesItsParentWhenTheLastStarDies) {
    auto stars = StarsParticles::create();
    owner->addChild(stars);
    int completions = 0;
    bool parentAtCompletion = false;
    stars->onComplete().add([&] {
        ++completions;
        // Read inside the callback, because listeners are told while the effect still has its
        // parent.
        parentAtCompletion = stars->parent() != nullptr;
    });
    stars->start();
    run(400);  // the shortest life is 0.5 s
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(stars->parent(), owner.get());
    run(500);  // the longest is 0.8 s
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(parentAtCompletion);
    EXPECT_EQ(stars->parent(), nullptr);
    EXPECT_EQ(stars->emitter(), nullptr);
    EXPECT_EQ(stars->renderer(), nullptr);

    stars->destroy();  // again: nothing more
    stars->start();
    run(100);
    EXPECT_EQ(completions, 1);
}

TEST_F(StarsParticlesTest, StarsFlyOutThenFall) {
    auto stars = StarsParticles::create();
    owner->addChild(stars);
    stars->start();
    for (const rt::Particle* p : stars->emitter()->particles()) {
        const double speed = std::hypot(p->velX, p->velY);
        // The small margin absorbs rounding in the square root.
        EXPECT_GE(speed, 100 - 1e-9);
        EXPECT_LE(speed, 240 + 1e-9);
    }
    const double vy0 = stars->emitter()->particles()[0]->velY;
    run(300);
    ASSERT_FALSE(stars->emitter()->particles().empty());
    // A pull of 200 per second adds 60 to the vertical speed in 0.3 s; the tolerance is one
    // frame's worth. No star has died by then, so index 0 is still the same particle.
    EXPECT_NEAR(stars->emitter()->particles()[0]->velY - vy0, 200 * 0.3, 200 * FRAME_MS / 1000);
}

TEST_F(StarsParticlesTest, MobileStarsAreLightPooledStarsWithoutFade) {
    Device::type = Device::TYPE_MOBILE;
    auto stars = StarsParticles::create();
    owner->addChild(stars);
    stars->start();
    for (const rt::Particle* p : stars->emitter()->particles()) {
        EXPECT_TRUE(std::dynamic_pointer_cast<MySimpleStar>(p->image));
    }
    EXPECT_EQ(SimpleStarImageClass::count(), 15u);
    run(200);
    for (const rt::Particle* p : stars->emitter()->particles()) {
        EXPECT_EQ(p->image->alpha(), 1);
    }
    // Makes 600 ms in all, past the longest mobile life.
    run(400);
    EXPECT_EQ(stars->parent(), nullptr);  // 0.5 s at most on mobile devices
}

TEST_F(StarsParticlesTest, AStartedDestroyedEffectIgnoresStart) {
    auto stars = StarsParticles::create();
    owner->addChild(stars);
    // Destroyed before its first start: it still leaves the parent, and the later start() adds no
    // children.
    stars->destroy();
    EXPECT_EQ(stars->parent(), nullptr);
    stars->start();
    EXPECT_EQ(stars->numChildren(), 0);
}

}  // namespace
}  // namespace velto::test
