/*
 * Checks the geometry of display objects: point conversion, bounds, sizing, rotation, tilt and hit
 * tests. Shapes with known drawings are placed in small trees, and the results are compared with
 * figures worked out by hand. Positions, scales and rotations combine from the object up through
 * its parents, so the expected values depend on the space they are asked in. Conversions to global
 * are also taken back, to show that the inverse agrees.
 */
#include "platform/display/DisplayObject.h"

#include <gtest/gtest.h>

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

std::shared_ptr<Shape> box(double x, double y, double w, double h) {
    // The offset goes into the drawing, not into the object's position, which stays at its
    // default.
    auto s = Shape::create();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(x, y, w, h);
    s->graphics().endFill();
    return s;
}

void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x, x, 1e-6);
    EXPECT_NEAR(r.y, y, 1e-6);
    EXPECT_NEAR(r.width, w, 1e-6);
    EXPECT_NEAR(r.height, h, 1e-6);
}

TEST(DisplayObject, ConvertsPointsThroughNestedTransforms) {
    auto stage = Stage::create();
    auto outer = Sprite::create();
    outer->setPosition(100, 50);
    outer->setScale(2);
    auto inner = Sprite::create();
    inner->setPosition(10, 0);
    // The quarter turn takes the point 5, 0 to 0, 5 before the moves and the outer scale apply.
    inner->setRotation(90);
    stage->addChild(outer);
    outer->addChild(inner);
    Point g = inner->localToGlobal({5, 0});
    EXPECT_NEAR(g.x, 120, 1e-9);  // (10 + 0) * 2 + 100
    EXPECT_NEAR(g.y, 60, 1e-9);   // (0 + 5) * 2 + 50
    Point back = inner->globalToLocal(g);
    EXPECT_NEAR(back.x, 5, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(DisplayObject, ShapeBoundsStartWhereItsDrawingStarts) {
    expectRect(box(3, 4, 5, 6)->getBounds(nullptr), 3, 4, 5, 6);
    auto s = Shape::create();
    s->graphics().moveTo(50, 50);  // a move alone draws nothing
    s->graphics().lineStyle(0);
    s->graphics().moveTo(10, 10);
    s->graphics().lineTo(20, 10);
    Rect r = s->getBounds(nullptr);
    // A stroke may widen the bounds a little, so one unit of slack is left at each end. Had the
    // first move to 50, 50 counted, the right edge would lie far beyond 21.
    EXPECT_GE(r.x, 9);
    EXPECT_LE(r.right(), 21);
}

TEST(DisplayObject, BoundsInAnotherSpaceIncludeChildren) {
    auto stage = Stage::create();
    auto parent = Sprite::create();
    parent->setPosition(10, 20);
    auto a = box(0, 0, 10, 10);
    auto b = box(0, 0, 10, 10);
    b->setPosition(30, 5);
    b->setScaleY(2);
    stage->addChild(parent);
    parent->addChild(a);
    parent->addChild(b);
    // b covers x 30 to 40 and, doubled in height, y 5 to 25. Joined with a, which covers 0 to 10
    // both ways, that makes 40 by 25.
    expectRect(parent->getBounds(parent.get()), 0, 0, 40, 25);
    // The same box seen from the stage is shifted by the parent's position, 10, 20.
    expectRect(parent->getBounds(stage.get()), 10, 20, 40, 25);
    expectRect(b->getBounds(a.get()), 30, 5, 10, 20);
    EXPECT_NEAR(parent->width(), 40, 1e-9);
}

TEST(DisplayObject, WidthAndHeightSetTheScale) {
    auto s = box(-5, 0, 20, 10);
    s->setWidth(40);
    s->setHeight(5);
    // The drawing is 20 wide and 10 high, so 40 / 20 gives a scale of 2 and 5 / 10 gives 0.5. The
    // left edge at -5 plays no part.
    EXPECT_DOUBLE_EQ(s->scaleX(), 2);
    EXPECT_DOUBLE_EQ(s->scaleY(), 0.5);
    EXPECT_DOUBLE_EQ(s->width(), 40);
    auto empty = Sprite::create();
    // The scale comes from a division by the unscaled width, which is 0 here, so the old scale has
    // to stay.
    empty->setWidth(100);  // nothing to scale
    EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
}

TEST(DisplayObject, TweenPropertiesMapOntoTheObject) {
    auto s = box(0, 0, 10, 10);
    struct Case {
        const char* name;
        double value;
    } cases[] = {{"width", 30},    {"height", 7},     {"x", 3},
                 {"y", -4},        {"scaleX", 2},     {"scaleY", 0.5},
                 {"rotation", 45}, {"rotationX", 30}, {"alpha", 0.25}};
    for (auto& c : cases) {
        s->setTweenProperty(c.name, c.value);
        // Each value is read back before the next one is set, because width and scaleX change the
        // same scale and would overwrite each other.
        EXPECT_NEAR(s->getTweenProperty(c.name), c.value, 1e-9) << c.name;
    }
    EXPECT_EQ(s->getTweenProperty("unknown"), 0);
    s->setTweenProperty("unknown", 5);  // ignored
}

TEST(DisplayObject, RotationIsNormalised) {
    auto s = Sprite::create();
    s->setRotation(270);
    // 270 less a full turn is -90.
    EXPECT_DOUBLE_EQ(s->rotation(), -90);
    s->setRotation(-540);
    // -540 plus a full turn is -180, which is the same angle as 180, so either sign is accepted.
    EXPECT_DOUBLE_EQ(std::fabs(s->rotation()), 180);
}

TEST(DisplayObject, RotationXProjectsTowardsTheCentre) {
    auto stage = Stage::create(800, 480);
    auto card = box(-50, -50, 100, 100);
    // The card sits at the middle of the 800 by 480 stage, so offsets from 400, 240 show directly
    // which way each corner moves.
    card->setPosition(400, 240);
    stage->addChild(card);
    card->setRotationX(60);
    Point top = card->localToGlobal({50, -50});
    Point bottom = card->localToGlobal({50, 50});
    // The top comes nearer and shows wider, the bottom goes away and narrower; both move in.
    EXPECT_GT(top.x - 400, 50);
    EXPECT_LT(bottom.x - 400, 50);
    EXPECT_GT(top.y, 240 - 50);
    EXPECT_LT(bottom.y, 240 + 50);
    Point back = card->globalToLocal(top);
    // The tilt divides by depth, so the way back has to undo that division too, not just invert a
    // flat matrix.
    EXPECT_NEAR(back.x, 50, 1e-6);
    EXPECT_NEAR(back.y, -50, 1e-6);
}

TEST(DisplayObject, ShapeHitTestsFollowTheDrawing) {
    auto stage = Stage::create();
    auto ring = Shape::create();
    // Colour 0 is black and must still count as a fill.
    ring->graphics().beginFill(0);
    ring->graphics().drawCircle(50, 50, 40);
    ring->graphics().drawCircle(50, 50, 20);  // even-odd: a hole
    ring->graphics().endFill();
    stage->addChild(ring);
    // 50, 15 is 35 from the centre, between the radii 20 and 40, so it lies on the ring.
    EXPECT_TRUE(ring->hitTestPoint(50, 15, true));
    EXPECT_FALSE(ring->hitTestPoint(50, 50, true));
    EXPECT_TRUE(ring->hitTestPoint(50, 50, false));  // bounds only
    // 95, 95 is about 64 from the centre, and outside the bounds as well, which end at 90.
    EXPECT_FALSE(ring->hitTestPoint(95, 95, true));
}

}  // namespace
}  // namespace rt
