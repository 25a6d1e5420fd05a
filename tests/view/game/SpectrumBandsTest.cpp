/*
 * Checks how a spectrum frame is summed into bands and how loudness becomes a level.
 */
#include "view/game/SpectrumBands.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(SpectrumBandsTest, SumsConsecutiveValuesAndDropsTheRemainder) {
    struct Case {
        std::vector<double> frame;
        int n;
        std::vector<double> bands;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, 3, {3, 7, 11}},  // w = 2; the 7 is left out
        {{1, -4, 2, 2}, 2, {-3, 4}},
        {{5, 5}, 3, {0, 0, 0}},  // shorter than the band count
        {{}, 2, {0, 0}},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // Reused across the cases, so sampleData has to replace the earlier contents.
    std::vector<double> out;
    for (const Case& c : cases) {
        SpectrumBands::sampleData(c.frame, c.n, out);
        EXPECT_EQ(out, c.bands);
    }
}

// A mean size of 1.5 gives (1.5 / 3) squared, 0.25; 30 is held at 1.2, whose square is 1.44.
TEST(SpectrumBandsTest, LevelIsTheSquaredClampedMeanLoudness) {
    EXPECT_DOUBLE_EQ(SpectrumBands::level({0, 0}), 0);
    EXPECT_DOUBLE_EQ(SpectrumBands::level({3, -3}), 1);
    EXPECT_DOUBLE_EQ(SpectrumBands::level({1.5, -1.5}), 0.25);
    EXPECT_DOUBLE_EQ(SpectrumBands::level({30, 30}), 1.44);
}

}  // namespace
}  // namespace velto
