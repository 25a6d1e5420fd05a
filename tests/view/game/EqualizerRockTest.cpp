/*
 * Tests the visualiser that draws 22 white-framed blocks filled from a 256-entry fire table. The
 * table is checked by itself first, then used to predict the fills. The position in the table
 * carries over from draw to draw, so the expected index depends on how many frames came before.
 */
#include "view/game/EqualizerRock.h"

#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

class EqualizerRockTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        eq->init();
    }
    std::shared_ptr<EqualizerRock> eq = EqualizerRock::create();
    const rt::BitmapData& s() const { return *eq->surface(); }
};

TEST_F(EqualizerRockTest, FireTableFollowsItsStops) {
    const auto& g = EqualizerRock::createGradientArray();
    EXPECT_EQ(g[0], 0xFF240Cu);
    // The stops lie at 0.2 and 0.6 of 255, and both ends share a colour, so wrapping from the last
    // entry to the first shows no jump.
    EXPECT_EQ(g[51], 0x5D0A06u);
    EXPECT_EQ(g[153], 0xFFFE39u);
    EXPECT_EQ(g[255], 0xFF240Cu);
}

TEST_F(EqualizerRockTest, WhiteFramedBlocksFilledFromTheTableTenEntriesApart) {
    const auto f = spectrum(std::vector<double>(22, 6));  // smoothed 3: 9 down
    eq->draw(&f);
    // Whole division gives 23 pixels a block, so block 3 is probed at x = 3 * 23 + 11 = 80.
    const int w = 512 / 22;
    const int y = 159;
    const int h = int(eq->sampleSizes()[0] * 1.44);
    EXPECT_EQ(s().getPixel(w / 2, y), EqualizerRock::createGradientArray()[0]);
    EXPECT_EQ(s().getPixel(w / 2, y - h / 2), 0xFFFFFFu);  // the frame's top edge
    EXPECT_EQ(s().getPixel(3 * w + w / 2, 159) & 0xFFFFFF,
              EqualizerRock::createGradientArray()[30]);
    EXPECT_EQ(alphaAt(s(), w / 2, y), 255u);
    // The index drifts by 0.1 a block at the nominal rate.
    EXPECT_NEAR(eq->gradientIndex(), 2.2, 0.01);
    for (int i = 0; i < 200; ++i) {
        eq->draw(&f);
        ASSERT_LT(eq->gradientIndex(), 256);
    }
    // A draw adds 22 * 0.1 = 2.2, so 201 draws give 442.2, less 256 is 186.2.
    EXPECT_NEAR(eq->gradientIndex(), 201 * 2.2 - 256, 0.5);  // wrapped once
}

TEST_F(EqualizerRockTest, SilenceGivesFlatBlocksAndNullClears) {
    const auto quiet = spectrum(std::vector<double>(22, 0));
    eq->draw(&quiet);
    EXPECT_TRUE(transparent(s()));
    const auto f = spectrum(std::vector<double>(22, 6));
    eq->draw(&f);
    // Proves there is something to wipe before the null draw is judged.
    EXPECT_FALSE(transparent(s()));
    eq->draw(nullptr);
    EXPECT_TRUE(transparent(s()));
}

}  // namespace
}  // namespace velto::test
