/*
 * Measures stereo output instead of playing it: each block is reduced to a frame count, an audible
 * count and a peak, which join running totals under one lock.
 */
#include "platform/sound/AudioSink.h"

#include <algorithm>
#include <cmath>

namespace rt {

void AudioSink::write(const float* stereo, std::size_t frames) {
    std::size_t audible = 0;
    float peak = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        float v = std::max(std::fabs(stereo[f * 2]), std::fabs(stereo[f * 2 + 1]));
        peak = std::max(peak, v);
        // The louder side decides, and strictly: a frame peaking at exactly 1/1024 is not counted.
        audible += v > AUDIBLE ? 1 : 0;
    }
    // Scanning happens before this, so readers wait only for three updates.
    std::lock_guard lock(m_);
    frames_ += frames;
    audible_ += audible;
    peak_ = std::max(peak_, peak);
}

std::size_t AudioSink::frames() const {
    std::lock_guard lock(m_);
    return frames_;
}

std::size_t AudioSink::audibleFrames() const {
    std::lock_guard lock(m_);
    return audible_;
}

float AudioSink::peak() const {
    std::lock_guard lock(m_);
    return peak_;
}

void AudioSink::reset() {
    std::lock_guard lock(m_);
    frames_ = 0;
    audible_ = 0;
    peak_ = 0;
}

}  // namespace rt
