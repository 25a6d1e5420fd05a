#pragma once

#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/Geometry.h"
#include "platform/sound/SoundInstance.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// The short full-screen animation with music that opens a round: its frames play once at the
// nominal frame rate, then it announces its end and removes itself.
class Jingle : public rt::SymbolClip {
  public:
    static constexpr double WIDTH = 1024;
    static constexpr double HEIGHT = 600;

    ~Jingle() override;

    virtual void start();
    // Stops and removes the jingle; safe to call more than once.
    virtual void dispose();
    // Where the jingle's top-left corner goes so that its frame, at the scale it takes for
    // `globalScale`, is centred on a screen whose origin is its centre.
    static rt::Point centredPosition(double globalScale);

    rt::Signal<> onComplete;
    bool isDisposed() const { return disposed_; }
    const rt::SoundInstance& sound() const { return sound_; }

  protected:
    // `titled`: the clip's `txtM1` shows the round title in the player's language.
    Jingle(std::string symbol, std::string soundName, bool titled);
    void play();

  private:
    std::string soundName_;
    rt::SoundInstance sound_;
    bool disposed_ = false;
    rt::Lifetime time_;
};

}  // namespace velto
