#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rt {

// Decoded audio for the mixer, whose format is 32-bit float, stereo interleaved, 44100 Hz. It is
// kept at 16 bits a sample, and a sound whose two sides are the same keeps one. A sound is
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
    // the sound, with the reason when decoding failed. `mono`: both sides are the same; the
    // first frames appended decide whether the sound keeps one side or two.
    bool append(const float* stereo, std::size_t frames, bool mono = false);
    void finish(const std::string& error = "");

    // Frames there so far; all of them once complete().
    std::size_t frames() const { return frames_.load(std::memory_order_acquire); }
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    std::string error() const;
    double durationMs() const { return frames() * 1000.0 / RATE; }
    // Adds up to `count` frames from `frame` on, times `gain`, into `out`; returns how many
    // frames it read (fewer at the end of what is there).
    std::size_t mixInto(float* out, std::size_t frame, std::size_t count, float gain) const;
    // A copy of every sample there so far, stereo.
    std::vector<float> samples() const;
    // Bytes the samples take.
    std::size_t bytes() const;

  private:
    // Small blocks, so that a short effect takes little more than its length, found through
    // an index of a few pointers that never moves once made.
    static constexpr std::size_t BLOCK_FRAMES = 4096;
    static constexpr std::size_t INDEX_BLOCKS = 128;
    static constexpr std::size_t INDEXES =
        (MAX_FRAMES + BLOCK_FRAMES * INDEX_BLOCKS - 1) / (BLOCK_FRAMES * INDEX_BLOCKS);
    using Block = std::unique_ptr<std::int16_t[]>;
    const std::int16_t* block(std::size_t b) const {
        return index_[b / INDEX_BLOCKS][b % INDEX_BLOCKS].get();
    }

    // Blocks never move once made, so a reader needs only the published frame count.
    std::array<std::unique_ptr<Block[]>, INDEXES> index_;
    // Sides kept (0 until the first frames); written before the first frames are published.
    int sides_ = 0;
    std::atomic<std::size_t> frames_ = 0;
    std::atomic<bool> complete_ = false;
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace rt
