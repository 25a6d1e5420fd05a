/*
 * Exercises the horizontal scroller with simulated pointer events and frames, and reads the
 * content's x, the velocity and the arrows. Content of width w in the 800-unit window rests
 * between x = 0 and x = 800 - w, so 2000 units give a range down to -1200. start() lets the
 * pointer drag and fling the content, while startDesktop() pages it with arrow clicks. The tests
 * step frames by hand, so decay and easing can be checked frame by frame.
 */
#include "view/scroll/IPhoneScrollH.h"

#include <gtest/gtest.h>

#include "platform/display/MouseEvent.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "view/scroll/ScrollWorld.h"

namespace velto {
namespace {

class IPhoneScrollHTest : public test::ScrollWorld {
  protected:
    void SetUp() override {
        ScrollWorld::SetUp();
        // A static initialiser runs once per process, so the symbols are loaded for the first test
        // and shared by the later ones.
        static const bool loaded = [] {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            return true;
        }();
        (void)loaded;
        holder->setY(100);
    }
    // Content wider than the 800-unit window, with both arrows.
    std::unique_ptr<IPhoneScrollH> wide(double width = 2000) {
        fill(width, 100);
        left = rt::SymbolLibrary::shared().createClip("mcScrollArrowLeft");
        right = rt::SymbolLibrary::shared().createClip("mcScrollArrowRight");
        holder->addChild(left);
        holder->addChild(right);
        auto s = std::make_unique<IPhoneScrollH>(content, left, right);
        s->setCanvasWidth(800);
        return s;
    }
    // Leaves the pointer pressed, so the caller decides when to release and fling. Moves are
    // evenly spaced with a frame after each: 600 to 300 in 3 steps goes through 500, 400 and 300.
    void drag(double fromX, double toX, int steps) {
        stage->pointerDown(fromX, 150);
        for (int i = 1; i <= steps; ++i) {
            stage->pointerMove(fromX + (toX - fromX) * i / steps, 150);
            frame();
        }
    }
    std::shared_ptr<rt::MovieClip> left;
    std::shared_ptr<rt::MovieClip> right;
};

TEST_F(IPhoneScrollHTest, ATapIsNoDragButAnyDragStepIsUntilTheNextPress) {
    auto s = wide();
    s->start();
    stage->pointerDown(300, 150);
    frame();
    stage->pointerUp(300, 150);
    frames(3);
    EXPECT_FALSE(s->hasMoved());
    EXPECT_EQ(content->x(), 0);

    // One step of 10 units is enough to count as a drag. The flag outlives the release, so a click
    // handler can still tell a drag from a tap, and the next press clears it.
    drag(300, 290, 1);
    EXPECT_TRUE(s->hasMoved());
    stage->pointerUp(290, 150);
    frames(40);
    EXPECT_TRUE(s->hasMoved());
    stage->pointerDown(300, 150);
    EXPECT_FALSE(s->hasMoved());
    stage->pointerUp(300, 150);
}

TEST_F(IPhoneScrollHTest, TheContentFollowsThePointerAndIsFlungWithDecay) {
    auto s = wide();
    s->start();
    drag(600, 300, 3);
    // One to one while pressed.
    EXPECT_DOUBLE_EQ(content->x(), -300);
    double v = s->velocity();
    EXPECT_LT(v, 0);
    stage->pointerUp(300, 150);
    frame();
    // The frame decays the velocity first and then moves the content by the reduced value. Were v
    // -100, the velocity would become -80 and the content would go from -300 to -380.
    EXPECT_DOUBLE_EQ(s->velocity(), v * IPhoneScrollH::DECAY);
    EXPECT_DOUBLE_EQ(content->x(), -300 + v * IPhoneScrollH::DECAY);
    // At 0.8 per frame a speed of 100 falls below 0.1 after 31 frames, so 60 leave ample room for
    // the fling to end.
    frames(60);
    EXPECT_EQ(s->velocity(), 0);
    EXPECT_LT(content->x(), -300);
    EXPECT_GE(content->x(), 800 - 2000);
}

TEST_F(IPhoneScrollHTest, TheEndsPullTheContentBackInsideTheWindow) {
    const struct {
        const char* name;
        double width;
        double dragTo;  // from x 400
        double restX;
    } cases[] = {
        {"past the left end", 2000, 700, 0},
        {"past the right end", 2000, -1200, 800 - 2000},
        {"narrower than the window", 500, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's content is reused by each case, so the x left by the previous one is
        // cleared before a new scroller is made.
        content->setX(0);
        auto s = wide(c.width);
        s->start();
        drag(400, c.dragTo, 4);
        stage->pointerUp(c.dragTo, 150);
        frames(120);
        EXPECT_NEAR(content->x(), c.restX, 0.5);
        holder->removeChild(left.get());
        holder->removeChild(right.get());
    }
}

TEST_F(IPhoneScrollHTest, ASlowFrameDecaysByItsRatioAndAFastOneNeverSpeedsUp) {
    auto s = wide();
    s->start();
    drag(600, 500, 2);
    stage->pointerUp(500, 150);
    double v = s->velocity();
    // Twice the nominal frame time: 0.8, then halved.
    frame(2 * FRAME_MS);
    EXPECT_NEAR(s->velocity(), v * 0.4, 1e-3);
    v = s->velocity();
    // A third of it: the velocity still only decays.
    frame(FRAME_MS / 3);
    EXPECT_NEAR(s->velocity(), v * IPhoneScrollH::DECAY, 1e-3);
}

TEST_F(IPhoneScrollHTest, AVelocityBelowTheRestThresholdBecomesExactlyZero) {
    auto s = wide();
    s->start();
    // At -100 the content lies well between its ends, so only the decay acts on this tiny
    // velocity.
    content->setX(-100);
    stage->pointerDown(400, 150);
    stage->pointerMove(400.11, 150);
    stage->pointerUp(400.11, 150);
    // 0.099 after the move; 0.079 after the frame's decay: below 0.1.
    frame();
    EXPECT_EQ(s->velocity(), 0.0);
}

TEST_F(IPhoneScrollHTest, AfterAFlingOnMovedFiresEveryFrameUntilStop) {
    auto s = wide();
    int moved = 0;
    s->onMoved().add([&] { ++moved; });
    s->start();
    frames(5);
    EXPECT_EQ(moved, 0);
    drag(600, 400, 2);
    stage->pointerUp(400, 150);
    frames(80);
    ASSERT_EQ(s->velocity(), 0);
    // Counting starts again once the velocity is zero, which shows that the signal follows the
    // frames and not the movement: 10 frames, 10 calls.
    moved = 0;
    frames(10);
    EXPECT_EQ(moved, 10);
    s->stop();
    frames(10);
    EXPECT_EQ(moved, 10);
}

TEST_F(IPhoneScrollHTest, TheArrowsShowWhereMoreContentLies) {
    auto s = wide();
    s->start();
    EXPECT_FALSE(left->visible());
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(right->x(), 800);
    s->setPercPosition(0.5);
    s->updateArrows();
    EXPECT_TRUE(left->visible());
    EXPECT_TRUE(right->visible());
    s->setPercPosition(1);
    s->updateArrows();
    EXPECT_TRUE(left->visible());
    EXPECT_FALSE(right->visible());
    // Position 1 is the far end of the range, 800 - 2000 = -1200.
    EXPECT_DOUBLE_EQ(content->x(), -1200);
    EXPECT_DOUBLE_EQ(s->percPosition(), 1);
}

TEST_F(IPhoneScrollHTest, DesktopArrowsPageOneWindowAndIgnoreClicksDuringThePage) {
    auto s = wide(2000);
    s->startDesktop();
    EXPECT_FALSE(s->started());
    EXPECT_EQ(left->x(), -30);
    EXPECT_EQ(right->x(), 830);
    // Presses do not drag in desktop mode.
    drag(600, 300, 3);
    stage->pointerUp(300, 150);
    EXPECT_EQ(content->x(), 0);

    rt::MouseEvent click(rt::MouseEvent::CLICK);
    right->dispatchEvent(click);
    EXPECT_TRUE(s->hasMoved());
    // The second click comes before any frame has run, so the first page is still under way. Had
    // it counted, the content would have gone on past -800.
    rt::MouseEvent again(rt::MouseEvent::CLICK);
    right->dispatchEvent(again);
    frames(20);
    EXPECT_DOUBLE_EQ(content->x(), -800);
    EXPECT_FALSE(s->hasMoved());
    EXPECT_TRUE(left->visible());
    rt::MouseEvent last(rt::MouseEvent::CLICK);
    right->dispatchEvent(last);
    frames(20);
    // The last page stops at the end and hides its arrow.
    EXPECT_DOUBLE_EQ(content->x(), -1200);
    EXPECT_FALSE(right->visible());
    rt::MouseEvent back(rt::MouseEvent::CLICK);
    left->dispatchEvent(back);
    frames(20);
    // Paging back starts from where the content stopped: -1200 + 800 = -400, not the earlier stop
    // at -800.
    EXPECT_DOUBLE_EQ(content->x(), -400);
}

TEST_F(IPhoneScrollHTest, NarrowContentKeepsBothDesktopArrowsHidden) {
    auto s = wide(600);
    s->startDesktop();
    EXPECT_FALSE(left->visible());
    EXPECT_FALSE(right->visible());
}

TEST_F(IPhoneScrollHTest, ADisposedControllerNoLongerMovesItsContent) {
    auto s = wide();
    s->start();
    int moved = 0;
    s->onMoved().add([&] { ++moved; });
    // The scroller object still exists after dispose(), so this shows that it has let go of both
    // the pointer and the frames.
    s->dispose();
    drag(600, 300, 3);
    stage->pointerUp(300, 150);
    frames(5);
    EXPECT_EQ(content->x(), 0);
    EXPECT_EQ(moved, 0);
}

}  // namespace
}  // namespace velto
