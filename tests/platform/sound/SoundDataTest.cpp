#include "platform/sound/SoundData.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
