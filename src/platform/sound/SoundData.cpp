/*
 * Stores decoded sound as 16-bit samples in fixed-size blocks and adds it, scaled back to float,
 * to a mix buffer. append() fills blocks made on demand and publishes the new frame count last;
 * readers take that count first and so stay within finished frames. This lets a single writer run
 * beside readers without a lock on the samples; the mutex guards the error text alone. fromPcm()
 * brings other rates and channel counts to the stereo layout that append() takes.
 */
#include "platform/sound/SoundData.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

constexpr float TO_FLOAT = 1.0f / 32768;

// Full scale is uneven: 1.0 gives 32768 and is clamped to 32767, while -1.0 fits as -32768.
std::int16_t toSample(float v) {
    return static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L));
}

}  // namespace

SoundData::SoundData() {
    complete_ = true;
}

SoundData::SoundData(std::vector<float> stereo) {
    append(stereo.data(), stereo.size() / CHANNELS);
    complete_ = true;
}

SoundData::~SoundData() = default;

std::shared_ptr<SoundData> SoundData::growing() {
    auto s = std::make_shared<SoundData>();
    // The constructor leaves a sound complete, so this is undone before any other thread can see
    // it.
    s->complete_ = false;
    return s;
}

bool SoundData::append(const float* stereo, std::size_t count, bool mono) {
    std::size_t have = frames_.load(std::memory_order_relaxed);
    // A piece that overruns the limit is cut, not refused whole: with room for 100 frames, 300
    // store 100 and return false.
    bool fits = have + count <= MAX_FRAMES;
    count = std::min(count, MAX_FRAMES - have);
    if (count == 0) {
        return fits;
    }
    if (sides_ == 0) {
        sides_ = mono ? 1 : 2;
    }
    const int sides = sides_;
    std::size_t done = 0;
    while (done < count) {
        std::size_t at = have + done;
        // Frame 600000 lies in block 146 at offset 1984, which is slot 18 of index 1.
        std::size_t b = at / BLOCK_FRAMES;
        std::size_t offset = at % BLOCK_FRAMES;
        auto& index = index_[b / INDEX_BLOCKS];
        if (!index) {
            index = std::make_unique<Block[]>(INDEX_BLOCKS);
        }
        Block& block = index[b % INDEX_BLOCKS];
        if (!block) {
            block = std::make_unique<std::int16_t[]>(BLOCK_FRAMES * std::size_t(sides));
        }
        std::size_t n = std::min(count - done, BLOCK_FRAMES - offset);
        const float* src = stereo + done * CHANNELS;
        std::int16_t* dst = block.get() + offset * std::size_t(sides);
        if (sides == 2) {
            for (std::size_t i = 0; i < n * 2; ++i) {
                dst[i] = toSample(src[i]);
            }
        } else if (mono) {
            for (std::size_t i = 0; i < n; ++i) {
                dst[i] = toSample(src[2 * i]);
            }
        } else {
            // Two sides come into a sound that keeps one: both are heard in it.
            for (std::size_t i = 0; i < n; ++i) {
                dst[i] = toSample((src[2 * i] + src[2 * i + 1]) * 0.5f);
            }
        }
        done += n;
    }
    // Release pairs with the acquire in frames(): a reader that sees the new count also sees the
    // samples, block pointers and sides_ behind it.
    frames_.store(have + count, std::memory_order_release);
    return fits;
}

void SoundData::finish(const std::string& error) {
    {
        std::lock_guard lock(errorMutex_);
        error_ = error;
    }
    // Stored after the error, so whoever sees complete() can read the final reason.
    complete_.store(true, std::memory_order_release);
}

std::string SoundData::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

std::size_t SoundData::mixInto(float* out, std::size_t frame, std::size_t count, float gain) const {
    std::size_t total = frames();
    // Leaving here for an empty sound also keeps sides_ unread until the first frames have
    // published it.
    if (frame >= total) {
        return 0;
    }
    count = std::min(count, total - frame);
    // A null buffer asks only how many frames could be read, so a caller can advance without
    // mixing.
    if (!out) {
        return count;
    }
    const float g = gain * TO_FLOAT;
    const std::size_t sides = std::size_t(sides_);
    std::size_t done = 0;
    while (done < count) {
        std::size_t at = frame + done;
        std::size_t offset = at % BLOCK_FRAMES;
        const std::int16_t* src = block(at / BLOCK_FRAMES) + offset * sides;
        std::size_t n = std::min(count - done, BLOCK_FRAMES - offset);
        float* dst = out + done * CHANNELS;
        if (sides == 2) {
            for (std::size_t i = 0; i < n * 2; ++i) {
                dst[i] += float(src[i]) * g;
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const float v = float(src[i]) * g;
                dst[2 * i] += v;
                dst[2 * i + 1] += v;
            }
        }
        done += n;
    }
    return count;
}

std::size_t SoundData::bytes() const {
    std::size_t n = frames();
    if (n == 0) {
        return 0;
    }
    // Blocks are allocated whole: 5000 stereo frames take two, 2 * 4096 * 2 * 2 = 32768 bytes.
    std::size_t blocks = (n + BLOCK_FRAMES - 1) / BLOCK_FRAMES;
    return blocks * BLOCK_FRAMES * std::size_t(sides_) * sizeof(std::int16_t);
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
        // For mono input channel 1 falls back to channel 0, which doubles it.
        return in[frame * channels + std::min(ch, channels - 1)];
    };
    std::vector<float> out;
    auto made = [channels](std::vector<float> stereo) {
        auto s = std::make_shared<SoundData>();
        s->append(stereo.data(), stereo.size() / CHANNELS, channels == 1);
        return s;
    };
    if (rate == RATE) {
        out.resize(frames * CHANNELS);
        for (std::size_t f = 0; f < frames; ++f) {
            out[f * 2] = at(f, 0);
            out[f * 2 + 1] = at(f, 1);
        }
        return made(std::move(out));
    }
    double step = static_cast<double>(rate) / RATE;
    // Counts the output positions that do not pass the last input frame. 100 frames at 22050 Hz
    // give step 0.5 and floor(99 / 0.5) + 1 = 199 frames; the last sits exactly on input frame 99,
    // where j is held at 99 too.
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
    return made(std::move(out));
}

}  // namespace rt
