/*
 * Connects the mixer to SDL's default audio device. open() starts the audio subsystem, fills in a
 * new object, opens the device and only then unpauses it; from there SDL calls callback() on its
 * own thread to fetch mixed frames. The destructor closes the device, which ends the callbacks,
 * before the mixer reference is let go.
 */
#include "platform/sound/SdlAudioOutput.h"

#include <SDL2/SDL.h>

namespace rt {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(std::shared_ptr<Mixer> mixer,
                                                     std::string* error) {
    auto fail = [&](const char* what) {
        if (error) {
            *error = std::string(what) + ": " + SDL_GetError();
        }
        return nullptr;
    };
    if (!mixer) {
        if (error) {
            *error = "no mixer";
        }
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return fail("audio init");
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    out->mixer_ = std::move(mixer);
    SDL_AudioSpec want{};
    want.freq = SoundData::RATE;
    want.format = AUDIO_F32SYS;
    want.channels = SoundData::CHANNELS;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::callback;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        // The destructor skips its cleanup while device_ is 0, so the subsystem started above is
        // released here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("audio device");
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    out->driver_ = driver ? driver : "";
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioOutput::callback(void* self, std::uint8_t* stream, int len) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    // SDL gives the length in bytes: 8192 / (4 * 2) makes 1024 frames.
    std::size_t frames = static_cast<std::size_t>(len) / (sizeof(float) * SoundData::CHANNELS);
    out->mixer_->mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace rt
