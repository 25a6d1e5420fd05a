#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/Mixer.h"

namespace rt {

// The audio device: SDL's audio thread pulls the mixer's output. Tests and headless runs open
// none (or use SDL's dummy driver through SDL_AUDIODRIVER=dummy).
class SdlAudioOutput {
  public:
    // Opens the default device for the mixer; null, with `error` set, when there is none.
    static std::unique_ptr<SdlAudioOutput> open(std::shared_ptr<Mixer> mixer,
                                                std::string* error = nullptr);
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    const std::string& driver() const { return driver_; }

  private:
    SdlAudioOutput() = default;
    static void callback(void* self, std::uint8_t* stream, int len);

    std::shared_ptr<Mixer> mixer_;
    std::uint32_t device_ = 0;
    std::string driver_;
};

}  // namespace rt
