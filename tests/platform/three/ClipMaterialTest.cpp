/*
 * Checks when ClipMaterial redraws its picture from a clip: on creation, and in prepare() once the
 * material is animated and the clip has moved to another label. The version number tells whether a
 * redraw took place.
 */
#include "platform/three/ClipMaterial.h"

#include <gtest/gtest.h>

#include "platform/symbols/SymbolLibrary.h"

namespace rt {
namespace {

// The box covers x 8 to 15 and y 4 to 11, green on frame 1 and red on frame 2. So pixel (12, 8)
// shows which frame was drawn, and (1, 1) lies outside the box.
constexpr const char* FACE = R"({"symbols": {"face": {
  "labels": {"NORMAL": 1, "ANGRY": 2}, "stops": [1, 2],
  "children": [
    {"shape": {"rect": [0, 0, 32, 16], "fill": {"color": "#000000", "alpha": 0}}},
    {"to": 1, "shape": {"rect": [8, 4, 8, 8], "fill": "#00ff00"}},
    {"from": 2, "shape": {"rect": [8, 4, 8, 8], "fill": "#ff0000"}}
  ]}}})";

TEST(ClipMaterialTest, TheClipIsDrawnOverItsWholeSpaceAndAgainAtANewLabel) {
    SymbolLibrary lib;
    ASSERT_TRUE(lib.loadString(FACE, "face.json").empty());
    auto clip = lib.createClip("face");
    auto m = ClipMaterial::create(clip, true);
    ASSERT_TRUE(m->bitmap());
    // The transparent frame gives the picture its size, from the clip's origin.
    EXPECT_EQ(m->bitmap()->width(), 32);
    EXPECT_EQ(m->bitmap()->height(), 16);
    EXPECT_EQ(m->bitmap()->getPixel32(12, 8), 0xFF00FF00u);
    EXPECT_EQ(m->bitmap()->getPixel32(1, 1) >> 24, 0u);

    clip->gotoAndStop("ANGRY");
    m->prepare();  // not animated: the picture stays
    EXPECT_EQ(m->bitmap()->getPixel32(12, 8), 0xFF00FF00u);
    std::uint64_t before = m->version();
    m->setAnimated(true);
    m->prepare();
    EXPECT_EQ(m->bitmap()->getPixel32(12, 8), 0xFFFF0000u);
    EXPECT_NE(m->version(), before);
    // Unchanged since: no drawing.
    before = m->version();
    m->prepare();
    EXPECT_EQ(m->version(), before);

    EXPECT_TRUE(m->setProperty("transparent", "1"));
    // The result tells whether the property name is known.
    EXPECT_FALSE(m->setProperty("colour", "1"));
    m->destroy();
    EXPECT_EQ(m->bitmap(), nullptr);
}

}  // namespace
}  // namespace rt
