/*
 * Checks BitmapObject, which draws a display object into a bitmap, places that copy in the
 * object's parent and hides the object. The fixture puts the object between two plain shapes under
 * a named sprite on a stage, so that child order and counts can be checked. A copy lasts until a
 * newer one replaces it or its object leaves the stage.
 */
#include "utils/BitmapObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace velto {
namespace {

class BitmapObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BitmapObject::reset();
        // The tracker captures the fixture, so the reset in TearDown also has to come before the
        // fixture dies.
        BitmapObject::setTracker([this](const std::shared_ptr<void>& o, const std::string& name) {
            tracked_.push_back(name);
            trackedObjects_.push_back(o);
        });
        stage_ = rt::Stage::create();
        parent_ = rt::Sprite::create();
        parent_->setName("title");
        stage_->addChild(parent_);
        parent_->addChild(rt::Shape::create());
        object_ = rt::Shape::create();
        object_->setName("txtName");
        object_->graphics().beginFill(0x00ff00);
        // The rectangle starts off the origin, so a copy drawn without shifting by the bounds'
        // corner would lose its left and top edges.
        object_->graphics().drawRect(-4, -2, 30, 12);
        object_->setPosition(50, 60);
        object_->setRotation(30);
        parent_->addChild(object_);
        parent_->addChild(rt::Shape::create());
    }
    void TearDown() override { BitmapObject::reset(); }
    std::shared_ptr<rt::Stage> stage_;
    std::shared_ptr<rt::Sprite> parent_;
    std::shared_ptr<rt::Shape> object_;
    std::vector<std::string> tracked_;
    std::vector<std::shared_ptr<void>> trackedObjects_;
};

TEST_F(BitmapObjectTest, CopyStandsJustBelowTheHiddenObject) {
    auto copy = BitmapObject::toBitmap(object_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), parent_.get());
    // The copy takes the object's index 1 and pushes the object to 2.
    EXPECT_EQ(parent_->getChildIndex(copy.get()) + 1, parent_->getChildIndex(object_.get()));
    EXPECT_EQ(copy->x(), 50);
    EXPECT_EQ(copy->y(), 60);
    EXPECT_DOUBLE_EQ(copy->rotation(), 30);
    EXPECT_FALSE(object_->visible());
    // The bitmap has the object's own unrotated size, 30 by 12; the 30 degree turn is carried by
    // the copy's rotation.
    EXPECT_EQ(copy->bitmapData()->width(), 30);
    EXPECT_EQ(copy->bitmapData()->height(), 12);
    // Drawn from the bounds' corner: the first pixel is the object's, fully covered.
    EXPECT_EQ(copy->bitmapData()->getPixel32(0, 0), 0xff00ff00u);
    EXPECT_EQ(BitmapObject::copyOf(object_), copy);
    // The tracked name joins the parent's name and the object's.
    EXPECT_EQ(tracked_, std::vector<std::string>{"title::txtName"});
}

TEST_F(BitmapObjectTest, SecondCopyReplacesTheFirst) {
    auto first = BitmapObject::toBitmap(object_);
    auto second = BitmapObject::toBitmap(object_);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), nullptr);
    // Three shapes and one copy; five would mean that the first copy had been left behind.
    EXPECT_EQ(parent_->numChildren(), 4);
    EXPECT_EQ(BitmapObject::copyOf(object_), second);
}

TEST_F(BitmapObjectTest, CopyGoesWhenItsObjectLeavesTheStage) {
    auto copy = BitmapObject::toBitmap(object_);
    auto pixels = copy->bitmapData();
    // Leaving with its whole branch counts too.
    stage_->removeChild(parent_.get());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(BitmapObject::copyOf(object_), nullptr);
    // The pixels are released even though the test still holds a reference to them.
    EXPECT_EQ(pixels->width(), 0);
    // Losing the copy does not make the object visible again.
    EXPECT_FALSE(object_->visible());
    // Back on stage and off again: nothing left to remove.
    stage_->addChild(parent_);
    stage_->removeChild(parent_.get());
    EXPECT_EQ(parent_->numChildren(), 3);
}

TEST_F(BitmapObjectTest, SiblingLeavingTheStageKeepsTheCopy) {
    auto copy = BitmapObject::toBitmap(object_);
    // Removes the first plain shape, so the copy must react to its own object leaving and not to
    // just any removal in the parent.
    parent_->removeChildAt(0);
    EXPECT_EQ(copy->parent(), parent_.get());
    EXPECT_EQ(BitmapObject::copyOf(object_), copy);
}

TEST_F(BitmapObjectTest, ObjectWithoutParentHasNoCopy) {
    auto lone = rt::Shape::create();
    EXPECT_EQ(BitmapObject::toBitmap(lone), nullptr);
    EXPECT_EQ(BitmapObject::toBitmap(nullptr), nullptr);
    // Without a parent there is nowhere to put a copy, so the object is neither hidden nor
    // tracked.
    EXPECT_TRUE(lone->visible());
    EXPECT_TRUE(tracked_.empty());
}

}  // namespace
}  // namespace velto
