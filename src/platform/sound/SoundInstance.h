#pragma once

#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "platform/sound/Mixer.h"

namespace rt {

// A handle of one playing sound, returned by SoundManager::play. An empty handle (a sound that
// was never loaded) does nothing and never plays.
class SoundInstance {
  public:
    SoundInstance() = default;
    SoundInstance(std::shared_ptr<Mixer> mixer, Mixer::VoicePtr voice)
        : mixer_(std::move(mixer)), voice_(std::move(voice)) {}

    // Neither finished, stopped nor paused.
    bool isPlaying() const;
    bool isPaused() const;
    void stop();
    void pause();
    void resume();
    double volume() const;
    void setVolume(double v);
    // Moves the volume to `to` over `ms` of the manager's time, then stops when asked.
    void fadeTo(double to, double ms, bool stopAtEnd = false);
    double positionMs() const;
    std::string name() const;
    // Once, from the manager's update, when the sound ends by itself or is stopped.
    Signal<>* completed();
    explicit operator bool() const { return voice_ != nullptr; }

  private:
    std::shared_ptr<Mixer> mixer_;
    Mixer::VoicePtr voice_;
};

}  // namespace rt
