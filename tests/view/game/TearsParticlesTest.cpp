#include "view/game/TearsParticles.h"

#include "view/game/ParticleEffectWorld.h"

namespace velto::test {
namespace {

class TearsParticlesTest : public ParticleEffectWorld {
  protected:
    std::shared_ptr<TearsParticles> tears = TearsParticles::create();
    int completions = 0;
    void SetUp() override {
        ParticleEffectWorld::SetUp();
        owner->addChild(tears);
        tears->onComplete().add([this] { ++completions; });
    }
    std::size_t live() const {
        return tears->emitter()->particles().size() + tears->emitter2()->particles().size();
    }
};

TEST_F(TearsParticlesTest, BothEyesCryForOneAndAHalfSecondsThenItCompletesAtThree) {
    tears->start();
    run(1550);
    EXPECT_EQ(tears->emitter()->pool().made() + tears->emitter2()->pool().made() >= 20, true);
    EXPECT_GT(live(), 20u);
    for (const rt::Particle* p : tears->emitter()->particles()) {
        EXPECT_EQ(p->image->parent(), tears->renderer().get());
    }
    for (const rt::Particle* p : tears->emitter()->particles()) {
        EXPECT_LT(p->velX, 0);  // the left eye's tears go left
    }
    for (const rt::Particle* p : tears->emitter2()->particles()) {
        EXPECT_GT(p->velX, 0);
    }
    run(1400);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(live(), 0u);  // the last tear lives 1.2 s after 1.5 s
    run(100);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tears->parent(), owner.get());  // it stays, ready for the next start
}

TEST_F(TearsParticlesTest, PlaysAgainOnALaterStart) {
    tears->start();
    run(3100);
    tears->start();
    run(500);
    EXPECT_GT(live(), 5u);
    run(2600);
    EXPECT_EQ(completions, 2);
}

TEST_F(TearsParticlesTest, ANewStartReplacesTheRunningOneInsteadOfPilingUp) {
    tears->start();
    run(1000);
    tears->start();  // the first start's completion is due in 2 s: it must not end this one
    run(2100);
    EXPECT_EQ(completions, 0);
    EXPECT_GT(live(), 0u);
    run(1000);
    EXPECT_EQ(completions, 1);
    run(3000);
    EXPECT_EQ(completions, 1);

    // Many starts in a row emit no more than one run's tears at once.
    for (int i = 0; i < 20; ++i) {
        tears->start();
        run(100);
        EXPECT_LE(live(), 40u);
    }
}

TEST_F(TearsParticlesTest, DestroyEndsItForGood) {
    tears->start();
    run(500);
    tears->destroy();
    EXPECT_EQ(tears->parent(), nullptr);
    EXPECT_EQ(tears->emitter2(), nullptr);
    run(3000);
    EXPECT_EQ(completions, 0);  // the pending completion went with it
    tears->start();
    run(100);
    EXPECT_EQ(tears->numChildren(), 0);
}

}  // namespace
}  // namespace velto::test
