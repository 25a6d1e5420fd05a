/*
 * Sets up one particle emitter in the constructor and fires it from start. Initializers give each
 * new star its image, place, speed, size, spin and lifetime; actions then change the living stars
 * as time passes. Mobile devices get a lighter effect, with fewer and shorter-lived stars and no
 * fading.
 */
#include "view/game/StarsParticles.h"

#include <algorithm>

#include "platform/particles/Accelerate.h"
#include "platform/particles/Age.h"
#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/BurstCounter.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/Fade.h"
#include "platform/particles/ImageInitializer.h"
#include "platform/particles/LifetimeInitializer.h"
#include "platform/particles/Move.h"
#include "platform/particles/PointZone.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/Rotate.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/VelocityInitializer.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Device.h"
#include "view/game/SimpleStarImageClass.h"

namespace velto {

std::shared_ptr<StarsParticles> StarsParticles::create() {
    return std::shared_ptr<StarsParticles>(new StarsParticles());
}

StarsParticles::StarsParticles() {
    createRenderer();
    const bool mobile = Device::isMobile();
    if (mobile) {
        emitter_->addInitializer(std::make_shared<SimpleStarImageClass>());
    } else {
        emitter_->addInitializer(std::make_shared<rt::ImageInitializer>(
            [] { return rt::SymbolLibrary::shared().create("SimpleStar"); }));
    }
    emitter_->addInitializer(
        std::make_shared<rt::PositionInitializer>(std::make_shared<rt::PointZone>()));
    // Out in every direction at 100 to 240 pixels per second, then falling.
    emitter_->addInitializer(std::make_shared<rt::VelocityInitializer>(
        std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 240, 100)));
    // Size and spin are drawn per star from these ranges; a spin range from -5 to 5 lets stars
    // turn either way.
    emitter_->addInitializer(std::make_shared<rt::ScaleInitializer>(0.2, 1.3));
    emitter_->addInitializer(std::make_shared<rt::AngularVelocityInitializer>(-5, 5));
    // Lifetime bounds the reach: at 240 pixels per second for 0.8 s a star gets at most 192 pixels
    // sideways, and on mobile 240 * 0.5 = 120.
    emitter_->addInitializer(mobile ? std::make_shared<rt::LifetimeInitializer>(0.2, 0.5)
                                    : std::make_shared<rt::LifetimeInitializer>(0.5, 0.8));
    if (!mobile) {
        emitter_->addAction(std::make_shared<rt::Fade>());
    }
    emitter_->addAction(std::make_shared<rt::Move>());
    emitter_->addAction(std::make_shared<rt::Accelerate>(0, 200));
    emitter_->addAction(std::make_shared<rt::Rotate>());
    // Age is what makes stars die at the end of their lifetime; without it the burst would never
    // finish.
    emitter_->addAction(std::make_shared<rt::Age>());
    renderer_->addEmitter(*emitter_);
}

int StarsParticles::starCount(std::optional<int> count) {
    const int n = Device::isMobile() ? 15 : 20;
    // With n = 20, no count gives 20, 3 gives 5, 12 stays 12 and 50 gives 20. MIN_STARS must not
    // exceed the smaller n, 15, because std::clamp needs ordered bounds.
    return count ? std::clamp(*count, MIN_STARS, n) : n;
}

void StarsParticles::start(std::optional<int> count) {
    if (!emitter_) {
        return;
    }
    // The counter is replaced before the base start so that this run emits the number just asked
    // for.
    emitter_->setCounter(std::make_unique<rt::BurstCounter>(starCount(count)));
    Particles::start();
}

}  // namespace velto
