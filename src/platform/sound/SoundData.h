#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace rt {

// Decoded audio in the mixer's format: 32-bit float, stereo interleaved, 44100 Hz.
class SoundData {
  public:
    static constexpr int RATE = 44100;
    static constexpr int CHANNELS = 2;

    SoundData() = default;
    explicit SoundData(std::vector<float> stereo) : samples_(std::move(stereo)) {}
    // Converts interleaved float samples of any rate and channel count (mono is doubled, past
    // two channels only the first two are kept; other rates are resampled linearly).
    static std::shared_ptr<SoundData> fromPcm(const float* samples, std::size_t frames, int rate,
                                              int channels);

    std::size_t frames() const { return samples_.size() / CHANNELS; }
    double durationMs() const { return frames() * 1000.0 / RATE; }
    const std::vector<float>& samples() const { return samples_; }

  private:
    std::vector<float> samples_;
};

}  // namespace rt
