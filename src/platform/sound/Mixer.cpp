#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {

namespace {
// The gain falls to a peak's need along at most this many frames before it (1.5 ms)...
constexpr float ATTACK_FRAMES = 64;
// ... and climbs back with a time constant of 100 ms.
const float RELEASE = 1.0f - std::exp(-1.0f / (0.1f * SoundData::RATE));
}  // namespace

Mixer::VoicePtr Mixer::start(std::string name, std::shared_ptr<const SoundData> data, float volume,
                             std::size_t startFrame, int loops) {
    auto v = std::make_shared<detail::Voice>();
    v->name = std::move(name);
    v->data = std::move(data);
    v->volume = std::max(0.0f, volume);
    v->loopsLeft = loops;
    if (!v->data) {
        v->data = std::make_shared<SoundData>();
    }
    std::size_t n = v->data->frames();
    v->frame = v->data->complete() ? std::min(startFrame, n) : startFrame;
    v->finished = v->data->complete() && n == 0;
    std::lock_guard<std::mutex> lock(m_);
    voices_.push_back(v);
    return v;
}

void Mixer::run(float* out, std::size_t frames, float gain) {
    for (auto& v : voices_) {
        if (v->finished || v->paused) {
            continue;
        }
        float g = gain * v->volume;
        std::size_t done = 0;
        while (done < frames && !v->finished) {
            // Completeness first: once it is known, the frame count read after it is final.
            bool complete = v->data->complete();
            std::size_t total = v->data->frames();
            std::size_t n =
                v->data->mixInto(out ? out + done * 2 : nullptr, v->frame, frames - done, g);
            done += n;
            v->frame += n;
            if (v->frame < total) {
                continue;
            }
            if (!complete) {
                // A growing sound that the decoder has not caught up with waits where it is.
                break;
            }
            if (v->loopsLeft != 0 && total > 0) {
                v->frame = 0;
                if (v->loopsLeft > 0) {
                    --v->loopsLeft;
                }
            } else {
                v->finished = true;
            }
        }
    }
}

void Mixer::mix(float* out, std::size_t frames) {
    std::memset(out, 0, frames * 2 * sizeof(float));
    std::lock_guard<std::mutex> lock(m_);
    if (paused_) {
        return;
    }
    run(out, frames, muted_ ? 0.0f : master_);
    limit(out, frames);
}

void Mixer::limit(float* out, std::size_t frames) {
    limiterNeed_.resize(frames);
    bool over = false;
    for (std::size_t i = 0; i < frames; ++i) {
        float peak = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
        // A sample that is not a number is silenced rather than passed to the device.
        if (!(peak <= CEILING)) {
            over = true;
            limiterNeed_[i] = std::isfinite(peak) ? CEILING / peak : 0.0f;
        } else {
            limiterNeed_[i] = 1;
        }
    }
    if (!over && limiterGain_ >= 1) {
        return;
    }
    // Backwards, each frame's need reaches the frames before it as a ramp, so the gain is
    // already down when a peak comes; forwards, the gain never rises faster than the release.
    for (std::size_t i = frames; i-- > 1;) {
        limiterNeed_[i - 1] = std::min(limiterNeed_[i - 1], limiterNeed_[i] + 1.0f / ATTACK_FRAMES);
    }
    float g = limiterGain_;
    for (std::size_t i = 0; i < frames; ++i) {
        g = std::min(limiterNeed_[i], g + (1.0f - g) * RELEASE);
        if (g > 0.9999f && limiterNeed_[i] >= 1) {
            g = 1;
        }
        // The clamp only takes the rounding of `CEILING / peak` back under the ceiling.
        for (float* s : {&out[2 * i], &out[2 * i + 1]}) {
            *s = std::isfinite(*s) ? std::clamp(*s * g, -CEILING, CEILING) : 0.0f;
        }
    }
    limiterGain_ = g;
}

void Mixer::advance(std::size_t frames) {
    std::lock_guard<std::mutex> lock(m_);
    if (!paused_) {
        run(nullptr, frames, 0);
    }
}

void Mixer::setMasterVolume(float v) {
    std::lock_guard<std::mutex> lock(m_);
    master_ = std::max(0.0f, v);
}

float Mixer::masterVolume() const {
    std::lock_guard<std::mutex> lock(m_);
    return master_;
}

void Mixer::setMuted(bool m) {
    std::lock_guard<std::mutex> lock(m_);
    muted_ = m;
}

bool Mixer::muted() const {
    std::lock_guard<std::mutex> lock(m_);
    return muted_;
}

void Mixer::setPaused(bool p) {
    std::lock_guard<std::mutex> lock(m_);
    paused_ = p;
}

bool Mixer::paused() const {
    std::lock_guard<std::mutex> lock(m_);
    return paused_;
}

void Mixer::setTime(double ms) {
    std::lock_guard<std::mutex> lock(m_);
    time_ = ms;
}

double Mixer::time() const {
    std::lock_guard<std::mutex> lock(m_);
    return time_;
}

void Mixer::setVolume(const VoicePtr& v, float volume) {
    std::lock_guard<std::mutex> lock(m_);
    v->volume = std::max(0.0f, volume);
}

float Mixer::volume(const VoicePtr& v) const {
    std::lock_guard<std::mutex> lock(m_);
    return v->volume;
}

void Mixer::setVoicePaused(const VoicePtr& v, bool p) {
    std::lock_guard<std::mutex> lock(m_);
    v->paused = p;
}

void Mixer::stop(const VoicePtr& v) {
    std::lock_guard<std::mutex> lock(m_);
    v->finished = true;
}

bool Mixer::finished(const VoicePtr& v) const {
    std::lock_guard<std::mutex> lock(m_);
    return v->finished;
}

bool Mixer::voicePaused(const VoicePtr& v) const {
    std::lock_guard<std::mutex> lock(m_);
    return v->paused;
}

std::size_t Mixer::position(const VoicePtr& v) const {
    std::lock_guard<std::mutex> lock(m_);
    return v->frame;
}

std::vector<Mixer::VoicePtr> Mixer::voices() const {
    std::lock_guard<std::mutex> lock(m_);
    return voices_;
}

std::vector<Mixer::VoicePtr> Mixer::reap() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<VoicePtr> done;
    auto it = std::stable_partition(voices_.begin(), voices_.end(),
                                    [](const VoicePtr& v) { return !v->finished; });
    done.assign(it, voices_.end());
    voices_.erase(it, voices_.end());
    return done;
}

}  // namespace rt
