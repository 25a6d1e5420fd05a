#pragma once

#include <cstdint>
#include <vector>

struct SwrContext;

namespace rt {

// Converts decoded audio of any rate, channel count and sample layout into the mixer's format
// (float stereo interleaved at SoundData::RATE), carrying its state from one block to the next.
class PcmResampler {
  public:
    PcmResampler() = default;
    ~PcmResampler();
    PcmResampler(const PcmResampler&) = delete;
    PcmResampler& operator=(const PcmResampler&) = delete;

    // The input's rate, channels and libav sample format (interleaved float for the MP3
    // decoder); a change starts a new conversion. False when it cannot be converted.
    bool setInput(int rate, int channels, int sampleFormat);
    static int interleavedFloat();
    // Converts `frames` frames (one plane, or one per channel for planar formats) and appends
    // the result to `out`.
    bool convert(const std::uint8_t* const* planes, int frames, std::vector<float>& out);
    // What the conversion still holds, at the end of the input.
    void flush(std::vector<float>& out);

  private:
    SwrContext* swr_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    int format_ = -1;
    // Already in the mixer's format but perhaps mono: no conversion context needed.
    bool direct_ = false;
};

}  // namespace rt
