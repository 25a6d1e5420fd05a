#include "view/game/SimpleStarImageClass.h"

#include <set>

#include "view/game/ParticleEffectWorld.h"
#include "view/game/StarsParticles.h"

namespace velto::test {
namespace {

class SimpleStarImageClassTest : public ParticleEffectWorld {
  protected:
    std::shared_ptr<StarsParticles> burst() {
        auto stars = StarsParticles::create();
        owner->addChild(stars);
        stars->start();
        return stars;
    }
};

TEST_F(SimpleStarImageClassTest, ASweepPoolsDeadStarsOnceAndTheNextBurstMakesNone) {
    Device::type = Device::TYPE_MOBILE;
    burst();
    EXPECT_EQ(SimpleStarImageClass::count(), 15u);
    EXPECT_TRUE(SimpleStarImageClass::pool().empty());
    run(600);  // dead, and the first sweep (at 1 s) has not run yet
    EXPECT_TRUE(SimpleStarImageClass::pool().empty());
    run(500);
    EXPECT_EQ(SimpleStarImageClass::pool().size(), 15u);
    run(3000);
    EXPECT_EQ(SimpleStarImageClass::pool().size(), 15u);  // later sweeps add none again
    std::set<const void*> distinct;
    for (const auto& s : SimpleStarImageClass::pool()) {
        distinct.insert(s.get());
    }
    EXPECT_EQ(distinct.size(), 15u);

    auto second = burst();
    EXPECT_EQ(SimpleStarImageClass::count(), 15u);
    EXPECT_TRUE(SimpleStarImageClass::pool().empty());
    distinct.clear();
    for (const rt::Particle* p : second->emitter()->particles()) {
        distinct.insert(p->image.get());
    }
    EXPECT_EQ(distinct.size(), 15u);  // never one star for two particles
}

TEST_F(SimpleStarImageClassTest, ManyEffectsShareOneSweepTimer) {
    const std::size_t before = rt::WallTimers::pending();
    SimpleStarImageClass a, b, c;
    EXPECT_EQ(rt::WallTimers::pending(), before + 1);
}

TEST_F(SimpleStarImageClassTest, StarsStillShownAreNotPooled) {
    Device::type = Device::TYPE_MOBILE;
    auto first = burst();
    run(1000 - FRAME_MS);
    auto second = burst();  // 15 more, while the first burst's stars idle outside the pool
    EXPECT_EQ(SimpleStarImageClass::count(), 30u);
    run(2 * FRAME_MS);  // the sweep runs while the second burst shows its stars
    EXPECT_EQ(SimpleStarImageClass::pool().size(), 15u);
    for (const auto& s : SimpleStarImageClass::pool()) {
        EXPECT_EQ(s->parent(), nullptr);
    }
}

}  // namespace
}  // namespace velto::test
