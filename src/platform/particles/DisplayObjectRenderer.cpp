/*
 * Keeps the images of its emitters' live particles among its children by acting as each emitter's
 * observer. addEmitter and removeEmitter keep emitters_ and the emitter's observer pointer in
 * step; the emitter then calls back for each birth, death and step.
 */
#include "platform/particles/DisplayObjectRenderer.h"

#include <algorithm>
#include <numbers>

namespace rt {

std::shared_ptr<DisplayObjectRenderer> DisplayObjectRenderer::create() {
    return std::shared_ptr<DisplayObjectRenderer>(new DisplayObjectRenderer());
}

DisplayObjectRenderer::~DisplayObjectRenderer() {
    while (!emitters_.empty()) {
        // Each call erases the last entry, so the loop ends; the emitters must still be alive
        // here.
        removeEmitter(*emitters_.back());
    }
}

void DisplayObjectRenderer::addEmitter(Emitter& emitter) {
    if (emitter.observer() == this) {
        return;
    }
    if (emitter.observer()) {
        if (auto* other = dynamic_cast<DisplayObjectRenderer*>(emitter.observer())) {
            // An emitter has one observer, so the old renderer lets go first and drops its images.
            other->removeEmitter(emitter);
        }
    }
    emitters_.push_back(&emitter);
    emitter.setObserver(this);
    for (Particle* p : emitter.particles()) {
        particleAdded(emitter, *p);
    }
}

void DisplayObjectRenderer::removeEmitter(Emitter& emitter) {
    auto it = std::find(emitters_.begin(), emitters_.end(), &emitter);
    if (it == emitters_.end()) {
        return;
    }
    for (Particle* p : emitter.particles()) {
        particleRemoved(emitter, *p);
    }
    emitter.setObserver(nullptr);
    emitters_.erase(it);
}

void DisplayObjectRenderer::particleAdded(Emitter&, Particle& particle) {
    if (particle.image) {
        // Placed before it is added, so the image enters at its particle's position.
        place(particle);
        addChild(particle.image);
    }
}

void DisplayObjectRenderer::particleRemoved(Emitter&, Particle& particle) {
    if (particle.image && particle.image->parent() == this) {
        removeChild(particle.image.get());
    }
}

void DisplayObjectRenderer::emitterUpdated(Emitter& emitter) {
    for (const Particle* p : emitter.particles()) {
        if (p->image) {
            place(*p);
        }
    }
}

void DisplayObjectRenderer::place(const Particle& p) {
    DisplayObject& o = *p.image;
    o.setPosition(p.x, p.y);
    // Radians to degrees: a rotation of pi / 2 becomes 90.
    o.setRotation(p.rotation * 180 / std::numbers::pi);
    o.setScale(p.scale);
    o.setAlpha(p.alpha);
}

}  // namespace rt
