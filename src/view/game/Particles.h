#pragma once

#include <memory>

#include "platform/core/Signal.h"
#include "platform/display/Sprite.h"
#include "platform/particles/DisplayObjectRenderer.h"
#include "platform/particles/Emitter.h"

namespace velto {

// A short decoration drawn by the particle engine: a display object that owns one emitter and
// its renderer and steps them once a display frame while it runs.
class Particles : public rt::Sprite {
  public:
    ~Particles() override;

    // Listens for the emitter's end and starts it; a destroyed effect ignores it.
    void start();
    // Stops and drops the emitter and the renderer and leaves the parent; once only.
    virtual void destroy();

    const std::shared_ptr<rt::Emitter>& emitter() const { return emitter_; }
    void setEmitter(std::shared_ptr<rt::Emitter> e) { emitter_ = std::move(e); }
    const std::shared_ptr<rt::DisplayObjectRenderer>& renderer() const { return renderer_; }
    bool isDestroyed() const { return destroyed_; }
    // The completion event.
    rt::Signal<>& onComplete() { return onComplete_; }

  protected:
    Particles();
    // Adds the renderer as a child; each subclass constructor calls it first.
    void createRenderer();
    // Steps every emitter of the effect (the base has one) from now on, once a display frame.
    void runFrames();
    virtual void step(double seconds);
    void onEmmiterIsEmpty();

    std::shared_ptr<rt::Emitter> emitter_;
    std::shared_ptr<rt::DisplayObjectRenderer> renderer_;
    rt::Signal<> onComplete_;

  private:
    rt::ScopedConnection empty_;
    rt::ScopedConnection frames_;
    bool destroyed_ = false;
};

}  // namespace velto
