#include "platform/three/CompositeMaterial.h"

#include <gtest/gtest.h>

#include "platform/three/BitmapMaterial.h"
#include "platform/three/ColorMaterial.h"

namespace rt {
namespace {

TEST(CompositeMaterialTest, MaterialsStackInTheOrderAddedAndAChangeIsSeen) {
    // A skin colour at the bottom, then a picture opaque on its left half only.
    auto skin = ColorMaterial::create(0x804020);
    auto top = BitmapData::create(4, 2, true, 0);
    top->fillRect({0, 0, 2, 2}, 0xFF0000FF);
    auto composite = CompositeMaterial::create();
    composite->addMaterial(skin);
    composite->addMaterial(BitmapMaterial::create(top));
    composite->prepare();
    const auto& flat = composite->flat();
    ASSERT_EQ(flat.width, 4);
    ASSERT_EQ(flat.height, 2);
    EXPECT_EQ(flat.pixels[0], 0xFF0000FFu);
    EXPECT_EQ(flat.pixels[3], 0xFF804020u);

    // A new fill colour shows at the next preparation.
    skin->setFillColor(0x102030);
    composite->prepare();
    EXPECT_EQ(composite->flat().pixels[3], 0xFF102030u);
    // So does a change of the picture's pixels.
    top->fillRect({2, 0, 2, 2}, 0xFF00FF00);
    composite->prepare();
    EXPECT_EQ(composite->flat().pixels[3], 0xFF00FF00u);

    // Colours alone give one colour; the last opaque one covers those below.
    auto colours = CompositeMaterial::create();
    colours->addMaterial(ColorMaterial::create(0x111111));
    colours->addMaterial(ColorMaterial::create(0x222222));
    colours->prepare();
    EXPECT_TRUE(colours->flat().pixels.empty());
    EXPECT_EQ(colours->flat().color, 0xFF222222u);
    // A double-sided member makes the stack double-sided.
    auto two = ColorMaterial::create(0);
    two->setDoubleSided(true);
    colours->addMaterial(two);
    EXPECT_TRUE(colours->doubleSided());
}

}  // namespace
}  // namespace rt
