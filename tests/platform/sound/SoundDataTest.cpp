#include "platform/sound/SoundData.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/Mixer.h"

namespace {

TEST(SoundDataTest, PcmOfOtherRatesAndChannelsIsConverted) {
    std::vector<float> mono = {0.0f, 1.0f, 0.0f, -1.0f};
    auto same = rt::SoundData::fromPcm(mono.data(), 4, 44100, 1);
    EXPECT_EQ(same->samples(), (std::vector<float>{0, 0, 1, 1, 0, 0, -1, -1}));
    std::vector<float> half(1000, 0.25f);
    auto up = rt::SoundData::fromPcm(half.data(), 500, 22050, 2);
    EXPECT_NEAR(static_cast<double>(up->frames()), 999, 1);
    EXPECT_FLOAT_EQ(up->samples()[501], 0.25f);
    EXPECT_EQ(rt::SoundData::fromPcm(nullptr, 10, 44100, 2)->frames(), 0u);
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
