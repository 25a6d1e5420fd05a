#include "view/game/EqualizerPsyche.h"

#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

class EqualizerPsycheTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        eq->init();
    }
    std::shared_ptr<EqualizerPsyche> eq = EqualizerPsyche::create();
    const rt::BitmapData& s() const { return *eq->surface(); }
    static int centre(int k) { return k * 16; }
};

TEST_F(EqualizerPsycheTest, SilenceShowsOnlyTheWhiteLine) {
    const auto quiet = spectrum(std::vector<double>(32, 0));
    eq->draw(&quiet);
    EXPECT_EQ(s().getPixel32(100, 149), 0xFFFFFFFFu);
    EXPECT_EQ(s().getPixel32(100, 150), 0xFFFFFFFFu);
    EXPECT_EQ(alphaAt(s(), 100, 148), 0u);
    EXPECT_EQ(alphaAt(s(), 100, 151), 0u);
    eq->draw(nullptr);
    EXPECT_TRUE(transparent(s()));
}

TEST_F(EqualizerPsycheTest, BarsAreSoftWithAFullCapAndBandZeroIsIgnored) {
    std::vector<double> bands(32, 6);  // level 1.44; smoothed 3, scaled 15
    bands[0] = 500;                    // ignored
    bands[30] = 12;                    // smoothed 6, scaled 30; bar 31 shows half of it
    const auto f = spectrum(bands);
    eq->draw(&f);
    // Bar 2: mid 15 below the line, height 15 * 1.44 = 21.6.
    EXPECT_EQ(alphaAt(s(), centre(2), 151 + 19), 255u);  // the cap at the outer end
    EXPECT_NEAR(double(alphaAt(s(), centre(2), 155)), 255 * 0.3, 2);
    EXPECT_EQ(alphaAt(s(), centre(2), 150 + 24), 0u);
    // Bar 1 is the mean of 0 and its own scaled value: half as tall.
    EXPECT_EQ(alphaAt(s(), centre(1), 150 + 13), 0u);
    EXPECT_GT(alphaAt(s(), centre(1), 150 + 9), 0u);
    // Bar 31: (30 + 0) / 2 = 15 -> 21.6 pixels; nothing of band 0 anywhere left of bar 1.
    EXPECT_GT(alphaAt(s(), centre(31) - 4, 150 + 19), 200u);
    EXPECT_EQ(alphaAt(s(), 2, 200), 0u);
    EXPECT_EQ(eq->blendMode(), rt::BlendMode::ADD);
}

TEST_F(EqualizerPsycheTest, ColourIndexNeverUsesTheLastEntry) {
    const auto f = spectrum(std::vector<double>(32, 6));
    for (int i = 0; i < 120; ++i) {
        eq->draw(&f);
        ASSERT_LT(eq->gradientIndex(), 256);
    }
    EXPECT_EQ((int(eq->gradientIndex()) + 10 * 31) % 255 < 255, true);
}

}  // namespace
}  // namespace velto::test
