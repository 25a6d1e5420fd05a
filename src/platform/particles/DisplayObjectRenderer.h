#pragma once

#include <memory>
#include <vector>

#include "platform/display/Sprite.h"
#include "platform/particles/Emitter.h"

namespace rt {

// Shows each live particle's image as its child, placed, rotated, scaled and faded at every
// step of its emitters; an image leaves when its particle dies or its emitter is stopped or
// removed. Removing the renderer's emitters is its owner's job (the destructor does it too).
//
// The particles are drawn in one pass, as one piece (a batch): bitmap images (a Bitmap, or a
// subclass that shows its bitmap at its content bounds' corner) are blended straight from
// copies turned and sized in advance; other images are drawn as usual.
class DisplayObjectRenderer : public Sprite, public EmitterObserver {
  public:
    static std::shared_ptr<DisplayObjectRenderer> create();
    ~DisplayObjectRenderer() override;

    bool drawsAsBatch() const override { return true; }

    void addEmitter(Emitter& emitter);
    void removeEmitter(Emitter& emitter);
    const std::vector<Emitter*>& emitters() const { return emitters_; }

    void particleAdded(Emitter& emitter, Particle& particle) override;
    void particleRemoved(Emitter& emitter, Particle& particle) override;
    void emitterUpdated(Emitter& emitter) override;

  protected:
    DisplayObjectRenderer() = default;

  private:
    static void place(const Particle& p);
    std::vector<Emitter*> emitters_;
};

}  // namespace rt
