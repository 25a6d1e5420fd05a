/*
 * Runs two mirrored emitters through one renderer, the inherited emitter_ on the left and
 * emitter2_ on the right. A start launches both, then schedules complete, which notifies the
 * listeners and stops them. The base class knows only the first emitter, so step and destroy are
 * extended here to cover the second.
 */
#include "view/game/TearsParticles.h"

#include "platform/particles/Accelerate.h"
#include "platform/particles/Age.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/Fade.h"
#include "platform/particles/ImageInitializer.h"
#include "platform/particles/LifetimeInitializer.h"
#include "platform/particles/LineZone.h"
#include "platform/particles/Move.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/RotateToDirection.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/TimePeriodCounter.h"
#include "platform/particles/VelocityInitializer.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<TearsParticles> TearsParticles::create() {
    return std::shared_ptr<TearsParticles>(new TearsParticles());
}

TearsParticles::TearsParticles() : emitter2_(std::make_shared<rt::Emitter>(7919u)) {
    createRenderer();
    configure(*emitter_, -1);
    configure(*emitter2_, 1);
    renderer_->addEmitter(*emitter_);
    renderer_->addEmitter(*emitter2_);
}

TearsParticles::~TearsParticles() {
    // Called here because, once this destructor has ended, the base part can no longer reach this
    // override.
    destroy();
}

// side is -1 or 1 and multiplies the x values only, so both streams share the same heights, speeds
// and timing.
void TearsParticles::configure(rt::Emitter& e, double side) {
    // Births end after 1.5 s and a tear lives at most 1.2 s, so the last one is gone by 2.7 s,
    // before COMPLETE_DELAY at 3 s.
    e.setCounter(std::make_unique<rt::TimePeriodCounter>(20, 1.5));
    e.addInitializer(std::make_shared<rt::ImageInitializer>(
        [] { return rt::SymbolLibrary::shared().create("Tear"); }));
    // The discs have radius 10 and centres at x = -10 and 10, so they touch at x = 0 without
    // overlapping.
    e.addInitializer(std::make_shared<rt::PositionInitializer>(
        std::make_shared<rt::DiscZone>(rt::Point{10 * side, 0}, 10)));
    // Sideways speed is fixed at 100 while the vertical one varies from -100 (up) to 20 (down).
    // With the pull of 200 below, the fastest riser turns after 0.5 s, 25 pixels up.
    e.addInitializer(std::make_shared<rt::VelocityInitializer>(
        std::make_shared<rt::LineZone>(rt::Point{100 * side, -100}, rt::Point{100 * side, 20})));
    e.addInitializer(std::make_shared<rt::ScaleInitializer>(0.3, 0.7));
    e.addInitializer(std::make_shared<rt::LifetimeInitializer>(1, 1.2));
    e.addAction(std::make_shared<rt::Move>());
    e.addAction(std::make_shared<rt::RotateToDirection>());
    e.addAction(std::make_shared<rt::Age>());
    e.addAction(std::make_shared<rt::Fade>());
    e.addAction(std::make_shared<rt::Accelerate>(0, 200));
}

void TearsParticles::start() {
    // destroy resets emitter2_, so this check also guards the unchecked use of it below.
    if (!emitter_ || isDestroyed()) {
        return;
    }
    emitter_->start();
    emitter2_->start();
    runFrames();
    // One completion at a time: a new start moves it, so an earlier start's completion cannot
    // cut the new tears short nor complete twice.
    Updater::timer().clearEvent(completion_);
    completion_ = Updater::timer().addEventFromNow(
        COMPLETE_DELAY, [this] { complete(); }, this);
}

void TearsParticles::complete() {
    // The event has fired, so its id is forgotten before listeners run; 0 means that none is
    // pending.
    completion_ = 0;
    onComplete_.dispatch();
    // Both emitters are tested after the dispatch, since a listener may have called destroy.
    if (emitter_) {
        emitter_->stop();
    }
    if (emitter2_) {
        emitter2_->stop();
    }
}

void TearsParticles::step(double seconds) {
    Particles::step(seconds);
    if (emitter2_) {
        emitter2_->update(seconds);
    }
}

void TearsParticles::destroy() {
    if (isDestroyed()) {
        return;
    }
    // The pending event captures this, so it must be cancelled before the object goes.
    Updater::timer().clearEvent(completion_);
    completion_ = 0;
    if (emitter2_) {
        emitter2_->stop();
        // The second emitter leaves the renderer before the base destroy runs, while renderer_ can
        // still be used.
        if (renderer_) {
            renderer_->removeEmitter(*emitter2_);
        }
        emitter2_.reset();
    }
    Particles::destroy();
}

}  // namespace velto
