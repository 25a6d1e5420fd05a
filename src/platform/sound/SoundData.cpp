#include "platform/sound/SoundData.h"

#include <algorithm>
#include <cmath>

namespace rt {

SoundData::SoundData() : blocks_(MAX_BLOCKS) {
    complete_ = true;
}

SoundData::SoundData(std::vector<float> stereo) : blocks_(MAX_BLOCKS) {
    append(stereo.data(), stereo.size() / CHANNELS);
    complete_ = true;
}

SoundData::~SoundData() = default;

std::shared_ptr<SoundData> SoundData::growing() {
    auto s = std::make_shared<SoundData>();
    s->complete_ = false;
    return s;
}

bool SoundData::append(const float* stereo, std::size_t count) {
    std::size_t have = frames_.load(std::memory_order_relaxed);
    bool fits = have + count <= MAX_FRAMES;
    count = std::min(count, MAX_FRAMES - have);
    std::size_t done = 0;
    while (done < count) {
        std::size_t at = have + done;
        std::size_t block = at / BLOCK_FRAMES;
        std::size_t offset = at % BLOCK_FRAMES;
        if (!blocks_[block]) {
            blocks_[block] = std::make_unique<float[]>(BLOCK_FRAMES * CHANNELS);
        }
        std::size_t n = std::min(count - done, BLOCK_FRAMES - offset);
        std::copy_n(stereo + done * CHANNELS, n * CHANNELS,
                    blocks_[block].get() + offset * CHANNELS);
        done += n;
    }
    frames_.store(have + count, std::memory_order_release);
    return fits;
}

void SoundData::finish(const std::string& error) {
    {
        std::lock_guard lock(errorMutex_);
        error_ = error;
    }
    complete_.store(true, std::memory_order_release);
}

std::string SoundData::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

std::size_t SoundData::mixInto(float* out, std::size_t frame, std::size_t count, float gain) const {
    std::size_t total = frames();
    if (frame >= total) {
        return 0;
    }
    count = std::min(count, total - frame);
    std::size_t done = 0;
    while (done < count) {
        std::size_t at = frame + done;
        const float* src = blocks_[at / BLOCK_FRAMES].get() + (at % BLOCK_FRAMES) * CHANNELS;
        std::size_t n = std::min(count - done, BLOCK_FRAMES - at % BLOCK_FRAMES);
        if (out) {
            float* dst = out + done * CHANNELS;
            for (std::size_t i = 0; i < n * CHANNELS; ++i) {
                dst[i] += src[i] * gain;
            }
        }
        done += n;
    }
    return count;
}

std::vector<float> SoundData::samples() const {
    // One count for both: a growing sound may gain frames in between.
    std::size_t n = frames();
    std::vector<float> out(n * CHANNELS, 0.0f);
    mixInto(out.data(), 0, n, 1.0f);
    return out;
}

std::shared_ptr<SoundData> SoundData::fromPcm(const float* in, std::size_t frames, int rate,
                                              int channels) {
    if (!in || frames == 0 || rate <= 0 || channels <= 0) {
        return std::make_shared<SoundData>();
    }
    auto at = [&](std::size_t frame, int ch) {
        return in[frame * channels + std::min(ch, channels - 1)];
    };
    std::vector<float> out;
    if (rate == RATE) {
        out.resize(frames * CHANNELS);
        for (std::size_t f = 0; f < frames; ++f) {
            out[f * 2] = at(f, 0);
            out[f * 2 + 1] = at(f, 1);
        }
        return std::make_shared<SoundData>(std::move(out));
    }
    double step = static_cast<double>(rate) / RATE;
    auto outFrames = static_cast<std::size_t>(std::floor((frames - 1) / step)) + 1;
    out.resize(outFrames * CHANNELS);
    for (std::size_t f = 0; f < outFrames; ++f) {
        double pos = f * step;
        auto i = static_cast<std::size_t>(pos);
        double t = pos - i;
        std::size_t j = std::min(i + 1, frames - 1);
        for (int ch = 0; ch < CHANNELS; ++ch) {
            out[f * 2 + ch] = static_cast<float>(at(i, ch) * (1 - t) + at(j, ch) * t);
        }
    }
    return std::make_shared<SoundData>(std::move(out));
}

}  // namespace rt
