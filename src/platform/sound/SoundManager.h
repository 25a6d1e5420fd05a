#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/AudioSink.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/SdlAudioOutput.h"
#include "platform/sound/SoundData.h"
#include "platform/sound/SoundInstance.h"

namespace rt {

// The sound-effects library: sounds registered by name (MP3 files, or PCM built in), played
// as effects or loops, with a master volume, mute, pause and stop of everything, and fades.
// Without an audio device (tests, headless runs) sounds are mixed into a sink as the time
// given to `update` passes; every play request is counted by name either way.
class SoundManager {
  public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The application's library.
    static SoundManager& shared();
    // A fresh shared library without device, for tests.
    static void resetShared();

    // Opens the audio device; false (and silent play) when there is none.
    bool openDevice(std::string* error = nullptr);
    void closeDevice();
    bool hasDevice() const { return output_ != nullptr; }

    // Loading; a name already used is replaced. False, with `error` set, when nothing decodes.
    bool loadMp3File(const std::string& name, const std::string& path,
                     std::string* error = nullptr);
    bool addMp3(const std::string& name, std::string_view bytes, std::string* error = nullptr);
    void addSound(const std::string& name, std::shared_ptr<const SoundData> data);
    bool has(std::string_view name) const;
    std::shared_ptr<const SoundData> sound(std::string_view name) const;
    // Bytes the sounds' samples take.
    std::size_t bytes() const;
    // Stops the sound's instances and forgets it.
    void remove(std::string_view name);

    // Plays a sound from `startMs`, `loops` more times after the first (-1: endlessly). A name
    // never loaded gives an empty instance (the request still counts).
    SoundInstance play(const std::string& name, double volume = 1, double startMs = 0,
                       int loops = 0);
    SoundInstance playLoop(const std::string& name, double volume = 1) {
        return play(name, volume, 0, -1);
    }
    bool isPlaying(std::string_view name) const;
    void stop(std::string_view name);
    void stopAll();
    // Holds every sound where it is (the application going to the background).
    void pauseAll();
    void resumeAll();
    bool paused() const { return mixer_->paused(); }
    void fadeTo(std::string_view name, double volume, double ms, bool stopAtEnd = false);

    double volume() const { return mixer_->masterVolume(); }
    void setVolume(double v) { mixer_->setMasterVolume(static_cast<float>(v)); }
    bool muted() const { return mixer_->muted(); }
    void setMuted(bool m) { mixer_->setMuted(m); }

    // Once a frame: runs fades, and without device moves the sounds on by the time elapsed;
    // sends `completed` of the sounds that ended.
    void update(double nowMs);

    // Play requests per name since the start or the last reset.
    int playCount(std::string_view name) const;
    int totalPlayCount() const;
    void resetCounts() { counts_.clear(); }

    Mixer& mixer() { return *mixer_; }
    // What was mixed without a device.
    AudioSink& sink() { return sink_; }

  private:
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<SdlAudioOutput> output_;
    std::map<std::string, std::shared_ptr<const SoundData>, std::less<>> sounds_;
    std::map<std::string, int, std::less<>> counts_;
    double lastNow_ = 0;
    bool hasNow_ = false;
    double time_ = 0;
    double leftoverFrames_ = 0;
    AudioSink sink_;
    std::vector<float> mixBuffer_;
};

}  // namespace rt
