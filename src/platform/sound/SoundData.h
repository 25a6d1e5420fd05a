#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rt {

// Decoded audio in the mixer's format: 32-bit float, stereo interleaved, 44100 Hz. A sound is
// either whole from the start or growing: one decoding thread appends to it while the mixer
// already plays what is there, without either waiting for the other.
class SoundData {
  public:
    static constexpr int RATE = 44100;
    static constexpr int CHANNELS = 2;
    // Ten minutes; a growing sound refuses anything longer.
    static constexpr std::size_t MAX_FRAMES = std::size_t{RATE} * 600;

    // An empty, complete sound.
    SoundData();
    // A whole sound.
    explicit SoundData(std::vector<float> stereo);
    ~SoundData();
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
    // A growing sound, empty until its decoder appends.
    static std::shared_ptr<SoundData> growing();
    // Converts interleaved float samples of any rate and channel count (mono is doubled, past
    // two channels only the first two are kept; other rates are resampled linearly).
    static std::shared_ptr<SoundData> fromPcm(const float* samples, std::size_t frames, int rate,
                                              int channels);

    // The decoder's side: appends stereo frames (false once MAX_FRAMES is reached), then ends
    // the sound, with the reason when decoding failed.
    bool append(const float* stereo, std::size_t frames);
    void finish(const std::string& error = "");

    // Frames there so far; all of them once complete().
    std::size_t frames() const { return frames_.load(std::memory_order_acquire); }
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    std::string error() const;
    double durationMs() const { return frames() * 1000.0 / RATE; }
    // Adds up to `count` frames from `frame` on, times `gain`, into `out`; returns how many
    // frames it read (fewer at the end of what is there).
    std::size_t mixInto(float* out, std::size_t frame, std::size_t count, float gain) const;
    // A copy of every sample there so far.
    std::vector<float> samples() const;

  private:
    static constexpr std::size_t BLOCK_FRAMES = 16384;
    static constexpr std::size_t MAX_BLOCKS = (MAX_FRAMES + BLOCK_FRAMES - 1) / BLOCK_FRAMES;

    // Blocks never move once made, so a reader needs only the published frame count.
    std::vector<std::unique_ptr<float[]>> blocks_;
    std::atomic<std::size_t> frames_ = 0;
    std::atomic<bool> complete_ = false;
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace rt
