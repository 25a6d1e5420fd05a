/*
 * Follows particles from birth to reuse: a counter decides how many appear, initializers fill in
 * each new one, actions change it at each update, and a renderer observing the emitter shows its
 * image until it dies and returns to the pool. Counters, initializers and rendering are tested
 * through a whole emitter, while zones are sampled directly and actions are stepped on a single
 * particle. Time is passed in as seconds, so results do not depend on how fast the tests run.
 */
#include "platform/particles/Emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/display/Shape.h"
#include "platform/particles/Accelerate.h"
#include "platform/particles/Age.h"
#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/BurstCounter.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/DisplayObjectRenderer.h"
#include "platform/particles/Fade.h"
#include "platform/particles/GravityWell.h"
#include "platform/particles/ImageInitializer.h"
#include "platform/particles/LifetimeInitializer.h"
#include "platform/particles/LineZone.h"
#include "platform/particles/Move.h"
#include "platform/particles/PointZone.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/Rotate.h"
#include "platform/particles/RotateToDirection.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/TimePeriodCounter.h"
#include "platform/particles/VelocityInitializer.h"

namespace {

constexpr double FRAME = 1.0 / 30;

TEST(ParticleCounterTest, BurstEmitsAllAtStartThenNone) {
    rt::Emitter e;
    e.setCounter(std::make_unique<rt::BurstCounter>(20));
    EXPECT_FALSE(e.counter()->complete());
    e.start();
    EXPECT_EQ(e.particles().size(), 20u);
    EXPECT_TRUE(e.counter()->complete());
    for (int i = 0; i < 30; ++i) {
        e.update(FRAME);
    }
    EXPECT_EQ(e.particles().size(), 20u);  // no lifetime: nobody dies, nobody new
}

TEST(ParticleCounterTest, TimePeriodSpreadsEvenlyAndMakesUpForLongSteps) {
    struct Case {
        double step;
        int steps;
        int expected;
    };
    // Twenty over 1.5 s is one every 0.075 s. Three frames make 0.1 s and give 1, 23 frames make
    // 0.767 s and give 10, and two steps of 0.7 s give 18. A step of 10 s still stops at 20. The
    // 45 frames end right on the period and must give all 20, although 1/30 is not exact in
    // binary.
    const Case cases[] = {
        {FRAME, 0, 0},   {FRAME, 1, 0},    {FRAME, 3, 1}, {FRAME, 23, 10},
        {FRAME, 45, 20}, {FRAME, 300, 20}, {10.0, 1, 20}, {0.7, 2, 18},
    };
    for (const Case& c : cases) {
        rt::Emitter e;
        e.setCounter(std::make_unique<rt::TimePeriodCounter>(20, 1.5));
        e.start();
        for (int i = 0; i < c.steps; ++i) {
            e.update(c.step);
        }
        EXPECT_EQ(int(e.particles().size()), c.expected) << c.step << " x " << c.steps;
        EXPECT_EQ(e.counter()->complete(), c.expected == 20);
    }
}

TEST(ParticleCounterTest, TimePeriodStartsAgainOnANewStart) {
    rt::Emitter e;
    e.setCounter(std::make_unique<rt::TimePeriodCounter>(4, 1));
    e.start();
    // Twice the period, so the counter is complete before the second start and the check after it
    // shows a real rewind.
    e.update(2);
    e.start();
    EXPECT_FALSE(e.counter()->complete());
    e.update(0.5);
    EXPECT_EQ(e.particles().size(), 6u);  // the first four live on beside two new ones
}

TEST(ParticleZoneTest, EveryPointDrawnLiesInItsZone) {
    // The fixed seed repeats the same draws on every run.
    std::mt19937 random(7);
    const rt::PointZone point({3, -4});
    const rt::DiscZone disc({10, 20}, 240, 100);
    // Without an inner radius the zone is a full disc.
    const rt::DiscZone full({0, 0}, 10);
    const rt::LineZone line({-100, -100}, {-100, 20});
    // Each extreme starts beyond any possible value, so the first draw replaces it.
    double minR = 1e9, maxR = 0, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < 2000; ++i) {
        const rt::Point p = point.getLocation(random);
        EXPECT_EQ(p.x, 3);
        EXPECT_EQ(p.y, -4);
        const rt::Point d = disc.getLocation(random);
        ASSERT_TRUE(disc.contains(d.x, d.y)) << d.x << "," << d.y;
        const double r = std::hypot(d.x - 10, d.y - 20);
        minR = std::min(minR, r);
        maxR = std::max(maxR, r);
        const rt::Point f = full.getLocation(random);
        ASSERT_TRUE(full.contains(f.x, f.y));
        const rt::Point l = line.getLocation(random);
        EXPECT_EQ(l.x, -100);
        minY = std::min(minY, l.y);
        maxY = std::max(maxY, l.y);
    }
    // The ring is covered to both edges, and so is the segment.
    EXPECT_LT(minR, 105);
    // These margins leave room for chance. By area, about 2% of the ring lies within 5 of its
    // inner edge and 5% within 5 of its outer edge, so 2000 draws put some 43 and 100 points
    // there. Each end of the segment, 5 of its 120 units, gets about 83.
    EXPECT_GT(maxR, 235);
    EXPECT_LT(minY, -95);
    EXPECT_GT(maxY, 15);
}

TEST(ParticleZoneTest, RingIsUniformOverItsAreaNotItsRadius) {
    // Half the ring's area lies beyond the radius sqrt((100^2 + 240^2) / 2), about 184.
    std::mt19937 random(3);
    const rt::DiscZone disc({0, 0}, 240, 100);
    int outside = 0;
    for (int i = 0; i < 4000; ++i) {
        const rt::Point p = disc.getLocation(random);
        outside += std::hypot(p.x, p.y) > std::sqrt((100.0 * 100 + 240.0 * 240) / 2);
    }
    // Drawing the radius evenly between 100 and 240 would put only about 40% of the points beyond
    // 184, well outside this tolerance. The spread of a fair sample of 4000 is about 0.008.
    EXPECT_NEAR(outside / 4000.0, 0.5, 0.04);
}

TEST(ParticleInitializerTest, RangesAndZonesSetEachNewParticle) {
    rt::Emitter e(11);
    e.setCounter(std::make_unique<rt::BurstCounter>(200));
    e.addInitializer(std::make_shared<rt::PositionInitializer>(
        std::make_shared<rt::DiscZone>(rt::Point{-10, 0}, 10)));
    // Here the zone yields velocities, not places. Both ends of the line have x = 100, so velX is
    // exactly 100 while velY varies from -100 to 20.
    e.addInitializer(std::make_shared<rt::VelocityInitializer>(
        std::make_shared<rt::LineZone>(rt::Point{100, -100}, rt::Point{100, 20})));
    e.addInitializer(std::make_shared<rt::ScaleInitializer>(0.3, 0.7));
    e.addInitializer(std::make_shared<rt::LifetimeInitializer>(1, 1.2));
    e.addInitializer(std::make_shared<rt::AngularVelocityInitializer>(-5, 5));
    int images = 0;
    // The factory runs once for each particle, so no two share an image.
    e.addInitializer(std::make_shared<rt::ImageInitializer>([&images] {
        ++images;
        return rt::Shape::create();
    }));
    // No update follows, so the checks see the values just as the initializers left them.
    e.start();
    ASSERT_EQ(e.particles().size(), 200u);
    EXPECT_EQ(images, 200);
    for (const rt::Particle* p : e.particles()) {
        EXPECT_LE(std::hypot(p->x + 10, p->y), 10);
        EXPECT_EQ(p->velX, 100);
        EXPECT_GE(p->velY, -100);
        EXPECT_LE(p->velY, 20);
        EXPECT_GE(p->scale, 0.3);
        EXPECT_LE(p->scale, 0.7);
        EXPECT_GE(p->lifetime, 1);
        EXPECT_LE(p->lifetime, 1.2);
        EXPECT_GE(p->angVelocity, -5);
        EXPECT_LE(p->angVelocity, 5);
        EXPECT_TRUE(p->image);
    }
}

// One particle at a chosen state, stepped once through one action.
rt::Particle stepped(rt::Action& action, rt::Particle p, double seconds) {
    // The emitter only fills the parameter. The particle is taken by value, so the caller's own
    // stays as it was and several actions can be tried from one starting state.
    rt::Emitter e;
    action.update(e, p, seconds);
    return p;
}

TEST(ParticleActionTest, MotionActions) {
    rt::Particle p;
    p.x = 1;
    p.y = 2;
    p.velX = 30;
    p.velY = -60;
    p.angVelocity = 2;
    rt::Move move;
    rt::Accelerate accelerate(0, 200);
    rt::Rotate rotate;
    rt::RotateToDirection toDirection;

    rt::Particle m = stepped(move, p, 0.5);
    // Position moves by velocity times time: 1 + 30 * 0.5 = 16 and 2 - 60 * 0.5 = -28.
    EXPECT_DOUBLE_EQ(m.x, 16);
    EXPECT_DOUBLE_EQ(m.y, -28);
    rt::Particle a = stepped(accelerate, p, 0.5);
    EXPECT_DOUBLE_EQ(a.velX, 30);
    // -60 + 200 * 0.5 = 40; acceleration changes the velocity and leaves the position to Move.
    EXPECT_DOUBLE_EQ(a.velY, 40);
    rt::Particle r = stepped(rotate, p, 0.25);
    EXPECT_DOUBLE_EQ(r.rotation, 0.5);
    rt::Particle d = stepped(toDirection, p, 0.1);
    EXPECT_DOUBLE_EQ(d.rotation, std::atan2(-60, 30));
    // A particle at rest has no direction. Taking atan2(0, 0) would turn it to 0, so the earlier
    // rotation has to be kept.
    p.velX = p.velY = 0;
    p.rotation = 1.25;
    EXPECT_DOUBLE_EQ(stepped(toDirection, p, 0.1).rotation, 1.25);
}

TEST(ParticleActionTest, AgeEasesEnergyInAndKillsAtTheEndOfLife) {
    rt::Age age;
    rt::Fade fade;
    rt::Particle p;
    p.lifetime = 1;
    double last = 1;
    // Zero lets the first drop pass with any fall at all; each later one must exceed the drop
    // before it.
    double lastDrop = 0;
    for (int i = 1; i < 10; ++i) {
        p = stepped(age, p, 0.1);
        // Fade must come after Age, because it copies the energy Age has just set into alpha. The
        // other way round, alpha would lag one step behind.
        p = stepped(fade, p, 0.1);
        ASSERT_FALSE(p.isDead) << i;
        EXPECT_LT(p.energy, last);
        EXPECT_DOUBLE_EQ(p.alpha, p.energy);
        // Ease-in: the energy falls faster and faster.
        EXPECT_GT(last - p.energy, lastDrop);
        lastDrop = last - p.energy;
        last = p.energy;
    }
    // A quadratic ease would leave only 1 - 0.9 * 0.9 = 0.19 here, so the bound asks for a steeper
    // end than that.
    EXPECT_GT(p.energy, 0.4);  // most of the fall comes at the very end
    // Ten steps of 0.1 added as doubles come to slightly less than 1, yet the tenth has to be the
    // fatal one and leave exactly zero energy.
    p = stepped(age, p, 0.1);
    EXPECT_TRUE(p.isDead);
    EXPECT_EQ(p.energy, 0);
}

TEST(ParticleActionTest, GravityWellPullsTowardItsCentreCappedAtEpsilon) {
    rt::GravityWell well(1500, 0, -20, 100);
    struct Case {
        double x, y;
        double ax, ay;  // expected acceleration
    };
    // The pull falls with the square of the distance. The two far cases both lie 200 from the
    // centre at (0, -20). Those at 50 and 10 are inside epsilon and get the pull of distance 100,
    // four times the far one, instead of growing without limit.
    const double far = 1500 * rt::GravityWell::GRAVITY / (200.0 * 200);
    const double near = 1500 * rt::GravityWell::GRAVITY / (100.0 * 100);
    const Case cases[] = {
        {200, -20, -far, 0},                  // to the right, pulled left
        {0, 180, 0, -far},                    // below, pulled up
        {0, 30, 0, -near},                    // closer than epsilon: pulled as if at epsilon
        {-10, -20, near, 0}, {0, -20, 0, 0},  // on the centre: no pull
    };
    for (const Case& c : cases) {
        rt::Particle p;
        p.x = c.x;
        p.y = c.y;
        p = stepped(well, p, 0.01);
        // The particle starts at rest, so its velocity after one step is the acceleration times
        // 0.01.
        EXPECT_NEAR(p.velX, c.ax * 0.01, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(p.velY, c.ay * 0.01, 1e-9) << c.x << "," << c.y;
    }
}

// A burst of short-lived particles with images, shown by a renderer.
struct BurstFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the connection goes before the count its callback
    // writes to, and both go before the emitter.
    rt::Emitter emitter;
    std::shared_ptr<rt::DisplayObjectRenderer> renderer = rt::DisplayObjectRenderer::create();
    int empties = 0;
    rt::ScopedConnection conn;

    void SetUp() override {
        emitter.setCounter(std::make_unique<rt::BurstCounter>(15));
        emitter.addInitializer(
            std::make_shared<rt::ImageInitializer>([] { return rt::Shape::create(); }));
        // The shortest life outlasts a run of 0.1 s and the longest ends before 0.567 s; the tests
        // choose their run times around these limits.
        emitter.addInitializer(std::make_shared<rt::LifetimeInitializer>(0.2, 0.5));
        emitter.addInitializer(std::make_shared<rt::VelocityInitializer>(
            std::make_shared<rt::PointZone>(rt::Point{30, 0})));
        emitter.addAction(std::make_shared<rt::Move>());
        emitter.addAction(std::make_shared<rt::Age>());
        emitter.addAction(std::make_shared<rt::Fade>());
        renderer->addEmitter(emitter);
        conn = emitter.onEmpty().add([this] { ++empties; });
    }
    void run(double seconds) {
        // Takes whole steps and rounds up: run(0.35) makes 11 steps, so 0.367 s pass.
        for (double t = 0; t < seconds; t += FRAME) {
            emitter.update(FRAME);
        }
    }
};

TEST_F(BurstFixture, RendererShowsLiveParticlesPlacedAndFaded) {
    emitter.start();
    // The burst comes with the start itself, so the images are there before any update.
    EXPECT_EQ(renderer->numChildren(), 15);
    run(0.1);
    for (const rt::Particle* p : emitter.particles()) {
        EXPECT_EQ(p->image->parent(), renderer.get());
        EXPECT_DOUBLE_EQ(p->image->x(), p->x);
        // Three steps at 30 units a second, from x = 0, since no initializer sets a position.
        EXPECT_NEAR(p->image->x(), 3.0, 1e-9);
        EXPECT_DOUBLE_EQ(p->image->alpha(), p->alpha);
        EXPECT_LT(p->image->alpha(), 1);
    }
}

TEST_F(BurstFixture, DeadParticlesLeaveTheRendererAndReturnToThePool) {
    emitter.start();
    // After 0.367 s a little over half of the lives, spread from 0.2 to 0.5 s, are expected to be
    // over, so some particles are dead and some alive.
    run(0.35);
    const int alive = int(emitter.particles().size());
    EXPECT_GT(alive, 0);
    EXPECT_LT(alive, 15);
    EXPECT_EQ(renderer->numChildren(), alive);
    // Each dead particle must be in the pool, and none was made beyond the 15 in use.
    EXPECT_EQ(emitter.pool().idle(), std::size_t(15 - alive));
    EXPECT_EQ(empties, 0);
    // Brings the total past 0.5 s, the longest life.
    run(0.2);
    EXPECT_EQ(renderer->numChildren(), 0);
    EXPECT_EQ(emitter.pool().idle(), 15u);
    EXPECT_EQ(empties, 1);
    run(1);
    EXPECT_EQ(empties, 1);  // empty is told once, not every step after

    emitter.start();
    EXPECT_EQ(emitter.pool().made(), 15u);  // the second burst reuses every particle
    EXPECT_EQ(emitter.pool().idle(), 0u);
    run(0.6);
    EXPECT_EQ(empties, 2);
}

TEST_F(BurstFixture, StopAndRemoveTakeTheImagesAwayAtOnce) {
    emitter.start();
    run(0.1);
    // All 15 are still alive here, so the stop itself has to clear them.
    emitter.stop();
    EXPECT_EQ(renderer->numChildren(), 0);
    EXPECT_TRUE(emitter.particles().empty());
    EXPECT_EQ(empties, 0);  // a stop is not a natural end

    emitter.start();
    EXPECT_EQ(renderer->numChildren(), 15);
    renderer->removeEmitter(emitter);
    EXPECT_EQ(renderer->numChildren(), 0);
    // The emitter goes on with its live particles but has no observer, so no image may come back.
    run(0.1);
    EXPECT_EQ(renderer->numChildren(), 0);
    EXPECT_EQ(emitter.observer(), nullptr);
}

TEST(ParticleRendererTest, ARendererDestroyedFirstLeavesItsEmittersUnobserved) {
    rt::Emitter emitter;
    emitter.setCounter(std::make_unique<rt::BurstCounter>(3));
    emitter.addInitializer(
        std::make_shared<rt::ImageInitializer>([] { return rt::Shape::create(); }));
    {
        auto renderer = rt::DisplayObjectRenderer::create();
        renderer->addEmitter(emitter);
        emitter.start();
    }
    EXPECT_EQ(emitter.observer(), nullptr);
    // Three particles are alive and their renderer is gone. Had the emitter kept its pointer,
    // updating and stopping could reach a destroyed object.
    emitter.update(FRAME);
    emitter.stop();
}

}  // namespace
