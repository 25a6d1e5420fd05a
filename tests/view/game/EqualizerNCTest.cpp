/*
 * Drives the ten-column wall with chosen levels and watches the masks that uncover its columns. A
 * draw sets a column's level at once, and display frames then let it fall, so the tests alternate
 * eq->draw with frame(), which moves the clock, the updater and the tweens. The cases cover the
 * initial look, the stepped heights and when a fall may start again.
 */
#include "view/game/EqualizerNC.h"

#include "platform/display/MovieClip.h"
#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

class EqualizerNCTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        eq = EqualizerNC::create();
        eq->init();
    }
    void TearDown() override {
        // Disposed while the tweener and updater that drive the falls are still up; the base class
        // resets both.
        eq->dispose();
        EqualizerWorld::TearDown();
    }
    std::shared_ptr<EqualizerNC> eq;
    // Band k of 10 at level s (s * 384 / 3 summed over the band).
    static std::vector<double> levels(const std::vector<double>& s) {
        std::vector<double> sums;
        for (double v : s) {
            // A level of 1 is a band sum of 128, spread over three values of about 42.7.
            sums.push_back(v * 128);
        }
        return spectrum(sums, 3);
    }
};

TEST_F(EqualizerNCTest, InitTiltsTheWallAndEmptiesTheColumns) {
    EXPECT_EQ(eq->rotationX(), -80);  // 280 degrees, normalised
    EXPECT_EQ(eq->scaleX(), 1.3);
    EXPECT_EQ(eq->scaleY(), 2);
    EXPECT_EQ(eq->blendMode(), rt::BlendMode::MULTIPLY);
    for (int k = 0; k < EqualizerNC::NB_COLUMNS; ++k) {
        EXPECT_EQ(eq->mask(k)->scaleY(), 0);
    }
    auto column = eq->findChild<rt::DisplayObjectContainer>("f3");
    for (const auto& c : column->children()) {
        if (auto tile = std::dynamic_pointer_cast<rt::MovieClip>(c)) {
            EXPECT_GE(tile->currentFrame(), 1);
            EXPECT_LE(tile->currentFrame(), 4);
            EXPECT_EQ(tile->filters().size(), 1u);
        }
    }
}

TEST_F(EqualizerNCTest, ColumnsLightUpInStepsAndFallBackWithinAFallTime) {
    const auto f = levels({1, 0.5, 0.25, 2, 0, 0, 0, 0, 0, 0});
    eq->draw(&f);
    // The heights fit whole tenths of the level over 8: 1 gives 10/8, and 0.25 gives 2.5 tenths,
    // of which 2 count, so 2/8.
    EXPECT_DOUBLE_EQ(eq->mask(0)->scaleY(), 1.25);
    EXPECT_DOUBLE_EQ(eq->mask(1)->scaleY(), 5.0 / 8);
    EXPECT_DOUBLE_EQ(eq->mask(2)->scaleY(), 2.0 / 8);
    EXPECT_DOUBLE_EQ(eq->mask(3)->scaleY(), 1.25);  // clamped at 1
    EXPECT_EQ(eq->mask(4)->scaleY(), 0);
    frame();
    EXPECT_LT(eq->mask(0)->scaleY(), 1.25);
    eq->draw(nullptr);  // a clear starts nothing: the fall goes on
    // With the frame above this makes ten, about 333 ms, by which time the columns must be empty.
    for (int i = 0; i < 9; ++i) {
        frame();
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(eq->mask(k)->scaleY(), 0) << k;
    }
}

TEST_F(EqualizerNCTest, OnlyAHigherLevelRestartsTheFall) {
    const auto high = levels({0.8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto low = levels({0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    eq->draw(&high);
    frame();
    frame();
    const double falling = eq->targetScale(0);
    eq->draw(&low);
    // Holds as long as two frames of falling from 0.8 leave the column above 0.3; a lower level
    // then changes nothing.
    EXPECT_DOUBLE_EQ(eq->targetScale(0), falling);
    frame();
    EXPECT_LT(eq->targetScale(0), falling);
    eq->draw(&high);
    EXPECT_DOUBLE_EQ(eq->targetScale(0), 0.8);
}

}  // namespace
}  // namespace velto::test
