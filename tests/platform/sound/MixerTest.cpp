#include "platform/sound/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// A full-scale tone, the same on both channels.
std::shared_ptr<rt::SoundData> tone(double hz, double seconds, float level) {
    auto frames = static_cast<std::size_t>(seconds * rt::SoundData::RATE);
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        auto v =
            static_cast<float>(level * std::sin(2 * PI * hz * double(i) / rt::SoundData::RATE));
        stereo[2 * i] = stereo[2 * i + 1] = v;
    }
    return std::make_shared<rt::SoundData>(std::move(stereo));
}

// Mixes in the device's block size, as the audio thread does.
std::vector<float> render(rt::Mixer& mixer, std::size_t frames, std::size_t block = 512) {
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += block) {
        mixer.mix(out.data() + 2 * at, std::min(block, frames - at));
    }
    return out;
}

float peakOf(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) {
        peak = std::max(peak, std::fabs(s[i]));
    }
    return peak;
}

// Round changes start several effects at once, each at full scale: the sum is held under the
// ceiling, stays loud, and the gain comes back once the loud part is over.
TEST(MixerTest, LoudVoicesTogetherAreLimitedNotClipped) {
    rt::Mixer mixer;
    const double hz[] = {440, 554, 659, 880, 1200};
    for (std::size_t i = 0; i < 5; ++i) {
        // Staggered by a few ms, as effects started on successive frames are.
        mixer.start("fx" + std::to_string(i), tone(hz[i], 0.5, 1.0f), 1, 0, 0);
        render(mixer, 100 * i + 37, 37);
    }
    std::vector<float> loud = render(mixer, rt::SoundData::RATE / 2);
    EXPECT_LE(peakOf(loud, 0, loud.size() / 2), rt::Mixer::CEILING);
    EXPECT_GT(peakOf(loud, 0, loud.size() / 2), 0.8f * rt::Mixer::CEILING)
        << "crushed, not limited";

    // A quiet voice alone afterwards plays at its own level again within half a second.
    std::vector<float> rest = render(mixer, rt::SoundData::RATE / 4);
    mixer.start("quiet", tone(440, 1, 0.5f), 1, 0, 0);
    std::vector<float> quiet = render(mixer, rt::SoundData::RATE);
    float late = peakOf(quiet, quiet.size() / 4, quiet.size() / 2);
    EXPECT_NEAR(late, 0.5f, 0.01f);
}

// A sum that stays under the ceiling passes sample for sample; over it, the gain changes along
// a ramp, never by a jump from one frame to the next (a click).
TEST(MixerTest, QuietSumsPassAndGainMovesSmoothly) {
    rt::Mixer quietMixer;
    auto a = tone(300, 0.2, 0.4f), b = tone(500, 0.2, 0.4f);
    quietMixer.start("a", a, 1, 0, 0);
    quietMixer.start("b", b, 1, 0, 0);
    std::vector<float> out = render(quietMixer, 2000);
    std::vector<float> sa = a->samples(), sb = b->samples();
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], sa[i] + sb[i]) << i;
    }

    // Constant level steps: the output of a DC input is the gain itself.
    rt::Mixer mixer;
    std::vector<float> dc(2 * 20000, 0.5f);
    auto level = std::make_shared<rt::SoundData>(std::move(dc));
    mixer.start("one", level, 1, 0, 0);
    render(mixer, 300);
    for (int i = 0; i < 3; ++i) {
        mixer.start("more", level, 1, 0, 0);
    }
    std::vector<float> g = render(mixer, 10000);
    for (std::size_t i = 1; i < 10000; ++i) {
        ASSERT_LE(g[2 * i], rt::Mixer::CEILING);
        ASSERT_LT(std::fabs(g[2 * i] - g[2 * i - 2]), 0.05f) << "a jump at frame " << i;
    }
}

}  // namespace
