/*
 * Checks the 32-bar visualiser by probing its surface at the middle of chosen bars, each 25 pixels
 * wide. Every draw, even a clearing one with null, moves the shared colour one entry along a
 * rainbow table, so the number of draws made so far decides the expected colour. Disposal drops
 * the surface, after which s() must not be used.
 */
#include "view/game/EqualizerPlaylists.h"

#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

class EqualizerPlaylistsTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        eq->init();
    }
    std::shared_ptr<EqualizerPlaylists> eq = EqualizerPlaylists::create();
    const rt::BitmapData& s() const { return *eq->surface(); }
};

TEST_F(EqualizerPlaylistsTest, BarsMirrorAboutTheMiddleInOneWalkingColour) {
    std::vector<double> bands(32, 0);
    bands[16] = 40;
    bands[10] = -30;
    bands[20] = 500;  // cut by the bottom edge
    bands[0] = 80;    // bar 0 is fully transparent
    const auto f = spectrum(bands);
    eq->draw(&f);
    EXPECT_EQ(eq->gradientIndex(), 1);
    const std::uint32_t rgb = EqualizerPlaylists::createRainbowGradientArray()[1];
    // The probes fit bars that start at y = 100 and are as long as the band sum: 40 reaches down
    // to 140, so 120 is inside and 141 outside, while -30 reaches up to 70.
    EXPECT_EQ(s().getPixel(16 * 25 + 12, 120), rgb);
    EXPECT_GT(alphaAt(s(), 16 * 25 + 12, 120), 136u);  // composited over itself
    EXPECT_EQ(alphaAt(s(), 16 * 25 + 12, 141), 0u);
    EXPECT_EQ(alphaAt(s(), 16 * 25 + 12, 90), 0u);
    EXPECT_GT(alphaAt(s(), 10 * 25 + 12, 75), 0u);
    EXPECT_EQ(alphaAt(s(), 10 * 25 + 12, 110), 0u);
    EXPECT_GT(alphaAt(s(), 20 * 25 + 12, 199), 0u);
    EXPECT_EQ(alphaAt(s(), 12, 120), 0u);
    EXPECT_EQ(eq->scaleY(), 2);
}

TEST_F(EqualizerPlaylistsTest, ClearsAdvanceTheColourAndDisposeEndsDrawing) {
    const auto f = spectrum(std::vector<double>(32, 20));
    eq->draw(&f);
    eq->draw(nullptr);
    EXPECT_TRUE(transparent(s()));
    EXPECT_EQ(eq->gradientIndex(), 2);
    // The index stands at 2, and 254 more steps make 256, which wraps to 0.
    for (int i = 0; i < 254; ++i) {
        eq->draw(nullptr);
    }
    EXPECT_EQ(eq->gradientIndex(), 0);
    eq->dispose();
    EXPECT_EQ(eq->surface(), nullptr);
    eq->draw(&f);
    EXPECT_EQ(eq->gradientIndex(), 0);
    EXPECT_EQ(eq->numChildren(), 0);
}

}  // namespace
}  // namespace velto::test
