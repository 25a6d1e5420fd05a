/*
 * Checks where a scrolled list comes to rest when simulated pointer events and manual frames act
 * on it. The helpers build a 260-high window over content of a chosen height, so the content's y
 * runs from 0 at the top to 260 minus that height at the bottom. Each test then drags, stops or
 * places the content directly and reads its y back.
 */
#include "view/scroll/IPhoneScroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "view/scroll/ScrollWorld.h"

namespace velto {
namespace {

class IPhoneScrollTest : public test::ScrollWorld {
  protected:
    std::unique_ptr<IPhoneScroll> list(double height) {
        fill(300, height);
        auto s = std::make_unique<IPhoneScroll>(content);
        s->setCanvasHeight(260);
        return s;
    }
    // Leaves the pointer down at toY, so the caller decides when to send pointerUp.
    void drag(double fromY, double toY, int steps) {
        stage->pointerDown(100, fromY);
        for (int i = 1; i <= steps; ++i) {
            stage->pointerMove(100, fromY + (toY - fromY) * i / steps);
            frame();
        }
    }
};

TEST_F(IPhoneScrollTest, AShortListReleasedBelowItsTopComesBackBySixtyPercentAFrame) {
    auto s = list(100);
    content->setY(50);
    std::vector<double> ys;
    for (int i = 0; i < 3; ++i) {
        ys.push_back(content->y());
        frame();
    }
    // Each y is read before its frame, so the untouched 50 comes first; 40% then remains each
    // time: 50 * 0.4 = 20, 20 * 0.4 = 8.
    EXPECT_EQ(ys, (std::vector<double>{50, 20, 8}));
}

TEST_F(IPhoneScrollTest, ATapIsNoDragAndADragMovesOneToOne) {
    auto s = list(1000);
    stage->pointerDown(100, 200);
    frame();
    stage->pointerUp(100, 200);
    EXPECT_FALSE(s->hasMoved());
    drag(200, 100, 4);
    EXPECT_TRUE(s->hasMoved());
    EXPECT_DOUBLE_EQ(content->y(), -100);
    stage->pointerUp(100, 100);
    // Released upwards: it drifts on, slowing down, and stays within the list.
    frames(200);
    EXPECT_LT(content->y(), -100);
    EXPECT_GE(content->y(), 260 - 1000 - 0.5);
    EXPECT_EQ(s->velocity(), 0);
}

TEST_F(IPhoneScrollTest, DraggedPastTheBottomItSpringsBack) {
    auto s = list(1000);
    drag(300, -600, 3);
    stage->pointerUp(100, -600);
    frames(100);
    EXPECT_NEAR(content->y(), 260 - 1000, 0.5);
}

TEST_F(IPhoneScrollTest, StoppedItNeitherDragsNorSpringsAndPercPositionPlacesIt) {
    auto s = list(1000);
    s->stop();
    drag(300, 100, 3);
    stage->pointerUp(100, 100);
    EXPECT_EQ(content->y(), 0);
    EXPECT_FALSE(s->hasMoved());
    s->setPercPosition(0.5);
    // Half of the range 260 - 1000 = -740.
    EXPECT_DOUBLE_EQ(content->y(), -370);
    EXPECT_DOUBLE_EQ(s->percPosition(), 0.5);
    content->setY(50);
    frames(3);
    EXPECT_EQ(content->y(), 50);
    // A list as tall as its window has no range.
    auto even = list(260);
    // The range is 260 - 260 = 0, and the position must still be a number, 0.
    EXPECT_EQ(even->percPosition(), 0);
}

}  // namespace
}  // namespace velto
