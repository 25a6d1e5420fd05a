/*
 * Configures one star emitter in the constructor and replays it on demand. Stars are born close to
 * the origin with a common velocity, and a gravity well bends their path while they spin, age and
 * fade. start() can be called again on the same object until it is destroyed.
 */
#include "view/game/KOParticles.h"

#include "platform/particles/Age.h"
#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/Fade.h"
#include "platform/particles/GravityWell.h"
#include "platform/particles/LifetimeInitializer.h"
#include "platform/particles/Move.h"
#include "platform/particles/PointZone.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/Rotate.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/TimePeriodCounter.h"
#include "platform/particles/VelocityInitializer.h"
#include "view/game/SimpleStarImageClass.h"

namespace velto {

std::shared_ptr<KOParticles> KOParticles::create() {
    return std::shared_ptr<KOParticles>(new KOParticles());
}

KOParticles::KOParticles() {
    createRenderer();
    // The second argument is the 6 seconds that one start keeps emitting.
    emitter_->setCounter(std::make_unique<rt::TimePeriodCounter>(30, 6));
    emitter_->addInitializer(std::make_shared<SimpleStarImageClass>());
    emitter_->addInitializer(std::make_shared<rt::PositionInitializer>(
        std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 10)));
    // A point zone gives the stars one identical velocity; their spread comes from the disc of
    // radius 10 they are born in.
    emitter_->addInitializer(std::make_shared<rt::VelocityInitializer>(
        std::make_shared<rt::PointZone>(rt::Point{-300, 100})));
    emitter_->addInitializer(std::make_shared<rt::ScaleInitializer>(0.5, 1));
    // Each star lives between 1 and 1.2 seconds, so the last ones outlast the emission by about
    // that long.
    emitter_->addInitializer(std::make_shared<rt::LifetimeInitializer>(1, 1.2));
    emitter_->addInitializer(std::make_shared<rt::AngularVelocityInitializer>(-5, 5));
    emitter_->addAction(std::make_shared<rt::Move>());
    emitter_->addAction(std::make_shared<rt::Rotate>());
    emitter_->addAction(std::make_shared<rt::Age>());
    emitter_->addAction(std::make_shared<rt::Fade>());
    emitter_->addAction(std::make_shared<rt::GravityWell>(1500, 0, -20, 100));
    // The emitter is attached once fully set up; renderer_ has to exist by now, which is why
    // createRenderer() comes first.
    renderer_->addEmitter(*emitter_);
}

void KOParticles::start() {
    if (!emitter_ || isDestroyed()) {
        return;
    }
    // A new start restarts the one emission rather than adding a second beside it, so repeated
    // knock-outs never pile stars up: at most one emission's worth plus the last one's dying.
    emitter_->start();
    runFrames();
}

}  // namespace velto
