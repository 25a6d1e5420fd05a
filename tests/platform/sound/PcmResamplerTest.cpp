#include "platform/sound/PcmResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/LibAv.h"
#include "platform/sound/SoundData.h"

namespace {

// What the conversion library itself makes of interleaved float input.
std::vector<float> byLibrary(const std::vector<float>& in, int rate, int channels) {
    const rt::LibAv* av = rt::LibAv::converter();
    EXPECT_TRUE(av) << rt::LibAv::error();
    if (!av) {
        return {};
    }
    SwrContext* swr = nullptr;
    AVChannelLayout inLayout{}, outLayout{};
    av->av_channel_layout_default(&inLayout, channels);
    av->av_channel_layout_default(&outLayout, rt::SoundData::CHANNELS);
    av->swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, rt::SoundData::RATE, &inLayout,
                            AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    EXPECT_GE(av->swr_init(swr), 0);
    int frames = static_cast<int>(in.size()) / channels;
    std::vector<float> out(static_cast<std::size_t>(frames + 64) * rt::SoundData::CHANNELS);
    const auto* src = reinterpret_cast<const std::uint8_t*>(in.data());
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    int made = av->swr_convert(swr, &dst, frames + 64, &src, frames);
    av->swr_free(&swr);
    out.resize(static_cast<std::size_t>(std::max(made, 0)) * rt::SoundData::CHANNELS);
    return out;
}

// Audio already at the mixer's rate skips the library, and comes out exactly as the library
// would make it: a mono side at the library's level on both sides, stereo as it is, in blocks
// of any size.
TEST(PcmResamplerTest, MixerRateAudioComesOutExactlyAsTheLibraryMakesIt) {
    for (int channels : {1, 2}) {
        std::vector<float> in(4410 * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = 0.9f * std::sin(static_cast<float>(i) * 0.37f) + (i % 7 == 0 ? 0.1f : 0);
        }
        rt::PcmResampler resampler;
        ASSERT_TRUE(resampler.setInput(rt::SoundData::RATE, channels,
                                       rt::PcmResampler::interleavedFloat()));
        std::vector<float> out;
        for (std::size_t at = 0; at < in.size(); at += 1000 * channels) {
            std::size_t n = std::min<std::size_t>(1000 * channels, in.size() - at);
            const auto* plane = reinterpret_cast<const std::uint8_t*>(in.data() + at);
            ASSERT_TRUE(resampler.convert(&plane, static_cast<int>(n) / channels, out));
        }
        resampler.flush(out);
        EXPECT_EQ(out, byLibrary(in, rt::SoundData::RATE, channels)) << channels << " channels";
    }
}

// Other rates go through the library: twice the frames from half the rate, the level kept.
TEST(PcmResamplerTest, OtherRatesAreConvertedToTheMixerRate) {
    std::vector<float> in(22050, 0.25f);
    rt::PcmResampler resampler;
    ASSERT_TRUE(resampler.setInput(22050, 1, rt::PcmResampler::interleavedFloat()));
    const auto* plane = reinterpret_cast<const std::uint8_t*>(in.data());
    std::vector<float> out;
    ASSERT_TRUE(resampler.convert(&plane, static_cast<int>(in.size()), out));
    resampler.flush(out);
    EXPECT_NEAR(static_cast<double>(out.size()) / rt::SoundData::CHANNELS, 44100, 64);
    EXPECT_NEAR(out[out.size() / 2], 0.25f * static_cast<float>(M_SQRT1_2), 1e-4);
    EXPECT_FALSE(resampler.setInput(0, 1, rt::PcmResampler::interleavedFloat()));
    EXPECT_FALSE(resampler.setInput(44100, 65, rt::PcmResampler::interleavedFloat()));
}

}  // namespace
