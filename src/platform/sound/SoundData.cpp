#include "platform/sound/SoundData.h"

#include <algorithm>
#include <cmath>

namespace rt {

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
