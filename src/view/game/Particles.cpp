/*
 * Runs a particle effect as a display object. start subscribes to the emitter's empty signal,
 * starts the emitter and hooks a frame listener that feeds it capped time steps. When the emitter
 * reports empty, completion is dispatched and destroy takes the effect apart.
 */
#include "view/game/Particles.h"

#include "utils/Updater.h"

namespace velto {

namespace {
// Steps longer than this (a stalled frame) are cut, so a burst does not jump to its end.
constexpr double MAX_STEP = 0.1;
}  // namespace

Particles::Particles() : emitter_(std::make_shared<rt::Emitter>()) {}

Particles::~Particles() {
    destroy();
}

void Particles::createRenderer() {
    renderer_ = rt::DisplayObjectRenderer::create();
    renderer_->setMouseEnabled(false);
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(renderer_);
}

void Particles::start() {
    if (!emitter_) {
        return;
    }
    empty_ = emitter_->onEmpty().add([this] { onEmmiterIsEmpty(); });
    emitter_->start();
    runFrames();
}

void Particles::runFrames() {
    if (!frames_.valid()) {
        // A frame delta of 16 gives a step of 0.016, while 250 would give 0.25 and is cut to 0.1.
        frames_ = Updater::addListener(
            [this] { step(std::min(Updater::deltaTime() / 1000, MAX_STEP)); }, this);
    }
}

void Particles::step(double seconds) {
    if (emitter_) {
        emitter_->update(seconds);
    }
}

void Particles::onEmmiterIsEmpty() {
    onComplete_.dispatch();
    destroy();
}

void Particles::destroy() {
    if (destroyed_) {
        return;
    }
    // Set first, so the destructor's call after an earlier destroy returns at once.
    destroyed_ = true;
    frames_.disconnect();
    if (emitter_) {
        emitter_->stop();
        empty_.disconnect();
        if (renderer_) {
            renderer_->removeEmitter(*emitter_);
        }
        emitter_.reset();
    }
    if (renderer_) {
        removeChild(renderer_.get());
        renderer_.reset();
    }
    if (parent()) {
        parent()->removeChild(this);
    }
}

}  // namespace velto
