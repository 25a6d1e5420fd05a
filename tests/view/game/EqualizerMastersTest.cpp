/*
 * Feeds known 22-band spectra to the golden-block visualiser and reads pixels of its surface back.
 * The fixture prepares the shared world and then calls init; the tests draw frames in sequence,
 * since a draw leaves a trail that later draws fade. One test checks position, colour and opacity
 * after a single frame, the other how the picture empties.
 */
#include "view/game/EqualizerMasters.h"

#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

class EqualizerMastersTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        eq->init();
    }
    std::shared_ptr<EqualizerMasters> eq = EqualizerMasters::create();
    const rt::BitmapData& s() const { return *eq->surface(); }
    // The centre column of block k.
    static int centre(int k) { return int(3 + k * 800.0 / 22 + 15); }
};

TEST_F(EqualizerMastersTest, LoudBandsMoveGoldenBlocksByTheirValue) {
    // Every band sums to 6: level 1.44, smoothed value 3, so each block centres on y = 212.
    std::vector<double> bands(22, 6);
    bands[5] = -20;  // smoothed -10: 40 up
    const auto f = spectrum(bands);
    eq->draw(&f);
    EXPECT_GT(alphaAt(s(), centre(11), 212), 150u);
    const std::uint32_t gold = s().getPixel(centre(11), 212);
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(double((gold >> shift) & 0xFF), double((0xEFBE4Bu >> shift) & 0xFF), 2);
    }
    // Half the block's height above its centre, plus 3 pixels of margin: a sample size of 20 would
    // give 212 - 14 - 3 = 195.
    EXPECT_EQ(alphaAt(s(), centre(11), 212 - int(eq->sampleSizes()[11] * 1.44 / 2) - 3), 0u);
    EXPECT_EQ(alphaAt(s(), centre(0), 212), 0u);  // block 0 is fully transparent
    EXPECT_GT(alphaAt(s(), centre(21), 212), 0u);
    EXPECT_LT(alphaAt(s(), centre(21), 212), alphaAt(s(), centre(11), 212));
    // Blocks move 4 pixels a unit from y = 200, so 3 lands on 212 and -10 on 160.
    EXPECT_GT(alphaAt(s(), centre(5), 160), 0u);
    EXPECT_EQ(alphaAt(s(), centre(5), 212 + 30), 0u);
    EXPECT_DOUBLE_EQ(eq->lastSamples()[5], -10);
}

TEST_F(EqualizerMastersTest, SilenceDrawsNothingAndTheTrailFades) {
    const auto loud = spectrum(std::vector<double>(22, 6));
    const auto quiet = spectrum(std::vector<double>(22, 0));
    eq->draw(&loud);
    std::uint32_t a = alphaAt(s(), centre(11), 212);
    for (int i = 0; i < 4; ++i) {
        eq->draw(&quiet);
        const std::uint32_t next = alphaAt(s(), centre(11), 212);
        // Strictly lower after each quiet frame, so the trail has to outlast all four of them.
        EXPECT_LT(next, a);
        a = next;
    }
    const std::vector<double> shorter(10, 50);  // shorter than 22: zero bands
    eq->draw(&shorter);
    EXPECT_LT(alphaAt(s(), centre(11), 212), a);
    eq->draw(nullptr);
    EXPECT_TRUE(transparent(s()));
    EXPECT_EQ(eq->blendMode(), rt::BlendMode::HARDLIGHT);
}

}  // namespace
}  // namespace velto::test
