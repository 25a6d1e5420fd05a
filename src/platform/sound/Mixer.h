#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/sound/SoundData.h"

namespace rt {

namespace detail {
// One playing sound. The mixer's lock guards the playing state, which the audio thread
// touches; the rest belongs to the application's thread.
struct Voice {
    std::string name;
    std::shared_ptr<const SoundData> data;
    std::size_t frame = 0;
    int loopsLeft = 0;  // plays still to come after this one; -1 for endless
    float volume = 1;
    bool paused = false;
    bool finished = false;

    struct Fade {
        bool active = false;
        double from = 0, to = 0, startMs = 0, durationMs = 0;
        bool stopAtEnd = false;
    } fade;
    bool reported = false;
    Signal<> completed;
};
}  // namespace detail

// Sums the playing voices into the output, in the format of SoundData. The audio device's
// thread calls mix(); everything else runs on the application's thread.
class Mixer {
  public:
    using VoicePtr = std::shared_ptr<detail::Voice>;

    VoicePtr start(std::string name, std::shared_ptr<const SoundData> data, float volume,
                   std::size_t startFrame, int loops);
    // Peaks of the sum are held at or under full scale.
    static constexpr float CEILING = 1.0f;

    // Writes `frames` stereo frames: every voice scaled by its volume and the master volume,
    // then limited so that no sample passes CEILING. A sum under it passes untouched. Silence
    // while paused; voices move on while muted.
    void mix(float* out, std::size_t frames);
    // Moves the voices on as if `frames` had been played, without making any sound.
    void advance(std::size_t frames);

    void setMasterVolume(float v);
    float masterVolume() const;
    void setMuted(bool m);
    bool muted() const;
    // Holds every voice where it is.
    void setPaused(bool p);
    bool paused() const;

    // The manager's clock (ms), which fades count in.
    void setTime(double ms);
    double time() const;

    void setVolume(const VoicePtr& v, float volume);
    float volume(const VoicePtr& v) const;
    void setVoicePaused(const VoicePtr& v, bool p);
    void stop(const VoicePtr& v);
    bool finished(const VoicePtr& v) const;
    bool voicePaused(const VoicePtr& v) const;
    std::size_t position(const VoicePtr& v) const;

    // The voices, the finished ones included until `reap`.
    std::vector<VoicePtr> voices() const;
    // Removes and returns the finished voices.
    std::vector<VoicePtr> reap();

  private:
    void run(float* out, std::size_t frames, float gain);
    // Turns the gain down ahead of each peak over it and back up slowly after, so loud sums
    // are neither clipped nor left with an audible click.
    void limit(float* out, std::size_t frames);

    mutable std::mutex m_;
    std::vector<VoicePtr> voices_;
    float master_ = 1;
    bool muted_ = false;
    bool paused_ = false;
    double time_ = 0;
    // The limiter's gain at the end of the last block, and its per-frame needs.
    float limiterGain_ = 1;
    std::vector<float> limiterNeed_;
};

}  // namespace rt
