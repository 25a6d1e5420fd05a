#include "platform/sound/SoundData.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/Mixer.h"

namespace {

// Samples are kept at 16 bits: one step of that is as near as a sample comes back.
constexpr float STEP = 1.0f / 32768;

TEST(SoundDataTest, PcmOfOtherRatesAndChannelsIsConverted) {
    std::vector<float> mono = {0.0f, 1.0f, 0.0f, -1.0f};
    auto same = rt::SoundData::fromPcm(mono.data(), 4, 44100, 1);
    const std::vector<float> both = {0, 0, 1, 1, 0, 0, -1, -1};
    ASSERT_EQ(same->samples().size(), both.size());
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_NEAR(same->samples()[i], both[i], STEP) << i;
    }
    std::vector<float> half(1000, 0.25f);
    auto up = rt::SoundData::fromPcm(half.data(), 500, 22050, 2);
    EXPECT_NEAR(static_cast<double>(up->frames()), 999, 1);
    EXPECT_FLOAT_EQ(up->samples()[501], 0.25f);
    EXPECT_EQ(rt::SoundData::fromPcm(nullptr, 10, 44100, 2)->frames(), 0u);
}

// A sound of one side keeps one, and a short one little more than its length: dozens of
// effects stay small. Both sides play it alike, at the level it came in.
TEST(SoundDataTest, AMonoSoundKeepsOneSideAndLittleMoreThanItsLength) {
    const std::size_t frames = 5000;
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = float(i % 100) / 100 - 0.5f;
    }
    rt::SoundData mono;
    mono.append(stereo.data(), frames, true);
    rt::SoundData two;
    two.append(stereo.data(), frames);
    EXPECT_LE(mono.bytes(), 2 * (frames + 8192));
    EXPECT_EQ(two.bytes(), 2 * mono.bytes());
    EXPECT_EQ(mono.samples(), two.samples());
    std::vector<float> out = mono.samples();
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], stereo[i], STEP) << i;
    }
    // Beyond what 16 bits hold, a sample stays at the end of the range.
    std::vector<float> loud = {1.5f, -1.5f};
    rt::SoundData clipped;
    clipped.append(loud.data(), 1);
    EXPECT_NEAR(clipped.samples()[0], 1, STEP);
    EXPECT_FLOAT_EQ(clipped.samples()[1], -1);
}

// A voice of a sound still being decoded plays what is there, waits where the decoder has not
// caught up (silence, no skipped audio), and ends only once the sound is complete.
TEST(SoundDataTest, AGrowingSoundIsPlayedAsItGrows) {
    auto sound = rt::SoundData::growing();
    rt::Mixer mixer;
    auto voice = mixer.start("x", sound, 1, 0, 0);
    std::vector<float> out(2 * 100);
    mixer.mix(out.data(), 100);
    EXPECT_EQ(mixer.position(voice), 0u);
    EXPECT_FALSE(mixer.finished(voice));

    // Across a block boundary of the store, and with the next part arriving late.
    std::vector<float> part(2 * 20000, 0.5f);
    sound->append(part.data(), 20000);
    std::vector<float> big(2 * 30000);
    mixer.mix(big.data(), 30000);
    EXPECT_EQ(mixer.position(voice), 20000u);
    EXPECT_FLOAT_EQ(big[2 * 19999], 0.5f);
    EXPECT_FLOAT_EQ(big[2 * 20000], 0.0f);  // waiting, not skipping
    EXPECT_FALSE(mixer.finished(voice));

    sound->append(part.data(), 100);
    sound->finish();
    mixer.mix(out.data(), 100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    mixer.mix(out.data(), 100);
    EXPECT_TRUE(mixer.finished(voice));
    EXPECT_EQ(sound->frames(), 20100u);
    EXPECT_EQ(sound->samples().size(), 2u * 20100);
}

}  // namespace
