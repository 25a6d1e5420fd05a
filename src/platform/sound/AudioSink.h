#pragma once

#include <cstddef>
#include <mutex>

namespace rt {

// Where the mixed output goes when there is no audio device (tests, headless runs): it keeps
// no samples, only what a listener would have noticed, so a test can tell sound from silence.
class AudioSink {
  public:
    // A sample above this is heard.
    static constexpr float AUDIBLE = 1.0f / 1024;

    void write(const float* stereo, std::size_t frames);
    // Stereo frames written in all, and those with an audible sample.
    std::size_t frames() const;
    std::size_t audibleFrames() const;
    // The largest absolute sample since the last reset.
    float peak() const;
    void reset();

  private:
    mutable std::mutex m_;
    std::size_t frames_ = 0;
    std::size_t audible_ = 0;
    float peak_ = 0;
};

}  // namespace rt
