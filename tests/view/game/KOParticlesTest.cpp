/*
 * Runs the knock-out star effect on a manual clock and checks how many stars show, where they are
 * and when they go. Frames advanced by run() move the emitter, so the limits follow from simulated
 * time. Destroying the effect detaches it at once, while its stars return to the shared pool
 * during later frames.
 */
#include "view/game/KOParticles.h"

#include <cmath>

#include "view/game/ParticleEffectWorld.h"

namespace velto::test {
namespace {

class KOParticlesTest : public ParticleEffectWorld {
  protected:
    std::shared_ptr<KOParticles> ko = KOParticles::create();
    void SetUp() override {
        ParticleEffectWorld::SetUp();
        owner->addChild(ko);
    }
};

TEST_F(KOParticlesTest, EmitsPooledStarsForSixSecondsAndNeverLeavesByItself) {
    int completions = 0;
    ko->onComplete().add([&] { ++completions; });
    ko->start();
    std::size_t most = 0;
    for (int i = 0; i < 60; ++i) {
        run(100);
        most = std::max(most, ko->emitter()->particles().size());
    }
    EXPECT_GE(most, 5u);
    EXPECT_LE(most, 7u);  // 5 a second, each living at most 1.2 s
    run(1300);
    EXPECT_TRUE(ko->emitter()->particles().empty());
    run(5000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(ko->parent(), owner.get());
    // At 5 a second, 6 s emit about 30 stars, so 12 objects can't be enough without reuse.
    EXPECT_LE(SimpleStarImageClass::count(), 12u);  // stars are reused across the 6 s
}

TEST_F(KOParticlesTest, StarsSwingAroundAPointAboveTheHead) {
    ko->start();
    run(700);
    ASSERT_FALSE(ko->emitter()->particles().empty());
    for (const rt::Particle* p : ko->emitter()->particles()) {
        EXPECT_LT(std::hypot(p->x, p->y + 20), 200) << p->x << "," << p->y;
    }
}

TEST_F(KOParticlesTest, RepeatedStartsDoNotPileStarsUp) {
    std::size_t most = 0;
    // Forty starts, 250 ms apart, cover 10 s and must keep the limit of a single start.
    for (int i = 0; i < 40; ++i) {
        ko->start();
        run(250);
        most = std::max(most, ko->emitter()->particles().size());
    }
    EXPECT_LE(most, 7u);
}

TEST_F(KOParticlesTest, DestroyTakesTheStarsAwayAndTheSweepPoolsThem) {
    ko->start();
    run(1000);
    const std::size_t shown = ko->emitter()->particles().size();
    ASSERT_GT(shown, 0u);
    ko->destroy();
    EXPECT_EQ(ko->parent(), nullptr);
    run(1000);
    EXPECT_EQ(SimpleStarImageClass::pool().size(), SimpleStarImageClass::count());
    // A start after destroy must add nothing.
    ko->start();
    EXPECT_EQ(ko->numChildren(), 0);
}

}  // namespace
}  // namespace velto::test
