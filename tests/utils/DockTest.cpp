/*
 * Checks that docking moves a display object so that its visible bounds, not its origin, meet the
 * chosen screen edges. The fixture builds an 800 by 480 stage with a scaled, centred page and an
 * item inside it. Tests call attach and then measure the item in stage coordinates, which takes
 * both the page's scale and the item's own into account.
 */
#include "utils/Dock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "utils/AppInfo.h"

namespace velto {
namespace {

constexpr double SCALE = 1.5;

// A page as the application lays it out: its origin at the stage's centre, scaled by the
// global scale.
class DockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppInfo::setGlobalScale(SCALE);
        stage_ = rt::Stage::create(800, 480);
        page_ = rt::Sprite::create();
        page_->setPosition(400, 240);
        page_->setScale(SCALE);
        stage_->addChild(page_);
        item_ = rt::Shape::create();
        item_->graphics().beginFill(0xff0000);
        // The bounds run from -10 to 30 and from -5 to 15, so the item's origin lies on none of
        // its edges, and code that docked the origin would miss the expected numbers.
        item_->graphics().drawRect(-10, -5, 40, 20);
        item_->setPosition(7, 9);
        page_->addChild(item_);
    }
    // The global scale is static and would otherwise carry over into later tests.
    void TearDown() override { AppInfo::setGlobalScale(1); }
    rt::Rect onStage() const { return item_->getBounds(stage_.get()); }
    std::shared_ptr<rt::Stage> stage_;
    std::shared_ptr<rt::Sprite> page_;
    std::shared_ptr<rt::Shape> item_;
};

// Worked example for the top left at scale 1: the left edge must land on stage x 15, which is (15
// - 400) / 1.5 = -256.67 in the page. The item's bounds start at -10, so its x becomes -246.67.
TEST_F(DockTest, EachSideMeetsItsScreenEdgesWithInwardMargins) {
    const double mx = 10, my = 6;  // parent units: 15 and 9 stage pixels
    struct Case {
        const char* side;
        bool movesX, movesY;
        double left, top, right, bottom;  // expected stage edges; NaN: not checked
    } cases[] = {
        {Dock::TOP_LEFT, true, true, mx * SCALE, my * SCALE, NAN, NAN},
        {Dock::TOP, false, true, NAN, my * SCALE, NAN, NAN},
        {Dock::LEFT, true, false, mx * SCALE, NAN, NAN, NAN},
        {Dock::BOTTOM_LEFT, true, true, mx * SCALE, NAN, NAN, 480 - my * SCALE},
        {Dock::BOTTOM, false, true, NAN, NAN, NAN, 480 - my * SCALE},
        {Dock::BOTTOM_RIGHT, true, true, NAN, NAN, 800 - mx * SCALE, 480 - my * SCALE},
        {Dock::RIGHT, true, false, NAN, NAN, 800 - mx * SCALE, NAN},
        {Dock::TOP_RIGHT, true, true, NAN, my * SCALE, 800 - mx * SCALE, NAN},
    };
    for (const auto& c : cases) {
        // At -1 the item is mirrored and its bounds run from -30 to 10, so the offset from origin
        // to edge changes with the sign as well as with the size.
        for (double sx : {1.0, 2.0, -1.0}) {
            // An axis the side does not move must keep exactly 7 or 9, so both are put back before
            // each pass.
            item_->setPosition(7, 9);
            item_->setScaleX(sx);
            item_->setScaleY(sx);
            Dock::attach(item_.get(), c.side, mx, my);
            rt::Rect b = onStage();
            std::string what = std::string(c.side) + " scale " + std::to_string(sx);
            if (!c.movesX) {
                EXPECT_EQ(item_->x(), 7) << what;
            }
            if (!c.movesY) {
                EXPECT_EQ(item_->y(), 9) << what;
            }
            // NaN compares unequal even to itself, so the unchecked edges have to be found with
            // isnan.
            if (!std::isnan(c.left)) {
                EXPECT_NEAR(b.left(), c.left, 1e-9) << what;
            }
            if (!std::isnan(c.top)) {
                EXPECT_NEAR(b.top(), c.top, 1e-9) << what;
            }
            if (!std::isnan(c.right)) {
                EXPECT_NEAR(b.right(), c.right, 1e-9) << what;
            }
            if (!std::isnan(c.bottom)) {
                EXPECT_NEAR(b.bottom(), c.bottom, 1e-9) << what;
            }
        }
    }
}

TEST_F(DockTest, DefaultSideIsTopLeftWithoutMargins) {
    Dock::attach(item_.get());
    EXPECT_NEAR(onStage().left(), 0, 1e-9);
    EXPECT_NEAR(onStage().top(), 0, 1e-9);
}

TEST_F(DockTest, ObjectWithoutParentAndNoObjectAreLeftAlone) {
    auto lone = rt::Shape::create();
    lone->setPosition(3, 4);
    Dock::attach(lone.get(), Dock::BOTTOM_RIGHT, 5, 5);
    EXPECT_EQ(lone->x(), 3);
    EXPECT_EQ(lone->y(), 4);
    Dock::attach(nullptr, Dock::TOP);
}

TEST_F(DockTest, GlobalScaleOfZeroCountsAsOne) {
    AppInfo::setGlobalScale(0.0);
    Dock::attach(item_.get(), Dock::LEFT);
    EXPECT_TRUE(std::isfinite(item_->x()));
    // Half the stage width divided by a scale of 1 gives -400, and 10 makes up for bounds that
    // start at -10. The page itself is still scaled by 1.5, so the divisor comes from the global
    // scale and not from the parent.
    EXPECT_DOUBLE_EQ(item_->x(), -400 + 10);
}

}  // namespace
}  // namespace velto
