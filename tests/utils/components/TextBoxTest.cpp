/*
 * Drives a TextBox on a stage and checks that the field's scroll position, the cursor of its
 * scroll bar and the pointer agree. Control runs both ways: new text, setScrollV() and the wheel
 * change the scroll position and the cursor follows, while a press or drag on the bar changes the
 * scroll position from where the pointer is. Scroll positions run from 1 to maxScrollV() and
 * cursor positions from 0 to track(), and the fixture's helpers convert between the two. A small
 * drag step shows only after advanceFrame(), so the order of pointer calls and frames matters.
 */
#include "utils/components/TextBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/symbols/SymbolLibrary.h"

namespace velto {
namespace {

// The box stands off the stage's origin by a different amount on each axis, so mixing up stage and
// box coordinates gives wrong numbers.
constexpr double BOX_X = 50, BOX_Y = 40;

// Puts newlines between the lines and none after the last, so lines(60) holds exactly 60 lines and
// lines(0) is empty.
std::string lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        // The inner parentheses build a std::string first. Without them a pointer would be added
        // to a string literal, which doesn't compile.
        s += (i > 1 ? "\n" : "") + ("line " + std::to_string(i));
    }
    return s;
}

class TextBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::TextField::installSymbolFactory();
        rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        stage_ = rt::Stage::create();
        box_ = TextBox::create();
        box_->setPosition(BOX_X, BOX_Y);
        stage_->addChild(box_);
    }
    // A long text with the bar on.
    void fill(int n = 60) {
        box_->setScrolling(true);
        box_->setText(lines(n));
        // A failed ASSERT leaves fill() but not the test that called it. More than five positions
        // keep the divisor in cursorFor() above zero and the sampled positions in the cursor test
        // distinct.
        ASSERT_GT(box_->maxScrollV(), 5);
    }
    double cursorY() const { return box_->scrollBarCursor()->y(); }
    // The way the cursor's top can travel: at 0 it touches the top of the box, at track() its
    // lower edge meets the bottom.
    double track() const { return box_->height() - TextBox::CURSOR_HEIGHT; }
    // Where the cursor stands for a scroll position.
    double cursorFor(int scrollV) const {
        // Linear from 0 at position 1 to track() at the last one. With a track of 200 and 41
        // positions, position 11 gives 200 * 10 / 40 = 50. It needs maxScrollV() above 1, so tests
        // with text that fits compare with 0 instead.
        return track() * (scrollV - 1) / (box_->maxScrollV() - 1);
    }
    // The stage point on the bar `dy` units below the box's top.
    double barX() const { return BOX_X + box_->width() + 6; }
    double barY(double dy) const { return BOX_Y + dy; }
    std::shared_ptr<rt::Stage> stage_;
    std::shared_ptr<TextBox> box_;
};

TEST_F(TextBoxTest, SymbolKeepsItsContract) {
    auto& lib = rt::SymbolLibrary::shared();
    EXPECT_EQ(lib.checkContract("mcTextBox", {"txtText", "scrollBarBG", "scrollBarCursor"}),
              std::vector<std::string>{});
    EXPECT_TRUE(box_->scrollBarCursor()->hasLabel("OUT"));
    EXPECT_TRUE(box_->scrollBarCursor()->hasLabel("DRAG"));
    EXPECT_DOUBLE_EQ(box_->scrollBarCursor()->height(), TextBox::CURSOR_HEIGHT);
}

TEST_F(TextBoxTest, StartsEmptyWithTheBarOff) {
    EXPECT_FALSE(box_->scrolling());
    EXPECT_FALSE(box_->scrollBarDragging());
    EXPECT_EQ(box_->text(), "");
    EXPECT_EQ(box_->scrollBarCursor()->currentLabel(), "OUT");
    // The bar's two parts exist while it is off and can be asked for, but they hang on no parent.
    EXPECT_EQ(box_->scrollBarBG()->parent(), nullptr);
    EXPECT_EQ(box_->scrollBarCursor()->parent(), nullptr);
    // Scroll changes reach no bar while it is off.
    box_->setText(lines(60));
    box_->setScrollV(10);
    EXPECT_EQ(cursorY(), 0);
}

TEST_F(TextBoxTest, BarStandsBesideTheFieldAtItsHeight) {
    box_->setScrolling(true);
    // Turning the bar on twice must not add its parts twice: the field, the background and the
    // cursor make three children.
    box_->setScrolling(true);
    EXPECT_EQ(box_->numChildren(), 3);
    EXPECT_EQ(box_->scrollBarBG()->x(), box_->width());
    EXPECT_EQ(box_->scrollBarBG()->y(), 0);
    EXPECT_DOUBLE_EQ(box_->scrollBarBG()->height(), box_->height());
    EXPECT_EQ(box_->scrollBarCursor()->x(), box_->width());
    EXPECT_EQ(cursorY(), 0);

    // A resize with the bar on has to move the background to the new right edge and stretch it to
    // the new height, without another setScrolling() call.
    box_->setWidth(200);
    box_->setHeight(120);
    EXPECT_EQ(box_->field()->boxWidth(), 200);
    EXPECT_EQ(box_->scrollBarBG()->x(), 200);
    EXPECT_DOUBLE_EQ(box_->scrollBarBG()->height(), 120);

    box_->setScrolling(false);
    EXPECT_EQ(box_->numChildren(), 1);
}

TEST_F(TextBoxTest, CursorFollowsTheScrollPosition) {
    fill();
    int max = box_->maxScrollV();
    // Both ends, their neighbours and a middle value, since an off-by-one in the scale shows most
    // clearly near the ends.
    for (int v : {1, 2, max / 2, max - 1, max}) {
        box_->setScrollV(v);
        EXPECT_DOUBLE_EQ(cursorY(), cursorFor(v)) << v;
    }
    EXPECT_DOUBLE_EQ(cursorY(), track());
    // Out of range positions are kept inside it.
    box_->setScrollV(max + 10);
    EXPECT_EQ(box_->scrollV(), max);
    box_->setScrollV(-3);
    EXPECT_EQ(box_->scrollV(), 1);
    EXPECT_EQ(cursorY(), 0);
}

TEST_F(TextBoxTest, TurningTheBarOnAgainPlacesTheCursorFromTheScrollPosition) {
    fill();
    box_->setScrolling(false);
    // This change happens while the bar is off and doesn't reach the cursor, so turning the bar on
    // has to work out the place afresh rather than keep the old one.
    box_->setScrollV(box_->maxScrollV());
    box_->setScrolling(true);
    EXPECT_DOUBLE_EQ(cursorY(), track());
}

TEST_F(TextBoxTest, TextThatFitsKeepsTheCursorAtTheTop) {
    box_->setScrolling(true);
    box_->setText("one line");
    // With a single position the usual formula would be 0 / 0, so the cursor's place at the top is
    // a case of its own.
    EXPECT_EQ(box_->maxScrollV(), 1);
    EXPECT_EQ(cursorY(), 0);
    EXPECT_TRUE(box_->scrollBarCursor()->visible());
    // An empty field still has its one empty line: the cursor stays, at the top.
    box_->setText(lines(60));
    box_->setScrollV(box_->maxScrollV());
    box_->setText("");
    EXPECT_EQ(cursorY(), 0);
    EXPECT_TRUE(box_->scrollBarCursor()->visible());
    // Clicks and drags on a bar with nothing to scroll stay at the top.
    stage_->pointerMove(barX(), barY(150));
    stage_->pointerDown(barX(), barY(150));
    stage_->pointerUp(barX(), barY(150));
    EXPECT_EQ(box_->scrollV(), 1);
    EXPECT_EQ(cursorY(), 0);
}

TEST_F(TextBoxTest, LongTextShrunkToFitBringsTheCursorBackUp) {
    fill();
    box_->setScrollV(box_->maxScrollV());
    box_->setText("short");
    EXPECT_EQ(box_->scrollV(), 1);
    EXPECT_EQ(cursorY(), 0);
    // HTML text has to refresh the bar as plain text does: the cursor was at the top after the
    // short text and must reach the end of the track again.
    box_->setHtmlText("<b>" + lines(60) + "</b>");
    box_->setScrollV(box_->maxScrollV());
    EXPECT_DOUBLE_EQ(cursorY(), track());
}

TEST_F(TextBoxTest, ClickOnTheBackgroundJumpsThere) {
    fill();
    int max = box_->maxScrollV();
    // A click counts from 8 units below the top, as a share of the track, and the line is that
    // share of max rounded up and kept within 1 and max. With 41 positions the middle gives
    // ceil(20.5) = 21 and the quarter ceil(10.25) = 11.
    struct Case {
        double dy;  // below the box's top
        int want;
    } cases[] = {
        {2, 1},                                         // above the first 8 units
        {8 + track() / 2, int(std::ceil(0.5 * max))},   // the middle
        {8 + track() / 4, int(std::ceil(0.25 * max))},  // a quarter
        {box_->height() - 1, max},                      // the very bottom
    };
    for (const auto& c : cases) {
        // Clear of the cursor, which sits at the top or where the last case put it.
        box_->setScrollV(c.dy < 100 ? max : 1);
        stage_->pointerMove(barX(), barY(c.dy));
        stage_->pointerDown(barX(), barY(c.dy));
        stage_->pointerUp(barX(), barY(c.dy));
        EXPECT_EQ(box_->scrollV(), c.want) << c.dy;
        EXPECT_DOUBLE_EQ(cursorY(), cursorFor(c.want)) << c.dy;
    }
}

TEST_F(TextBoxTest, DraggingTheCursorScrollsOnEachFrame) {
    fill();
    int max = box_->maxScrollV();
    // The press lands 8 units below the cursor's top, and this offset is kept during the drag: a
    // pointer at 12 puts the cursor at 4.
    stage_->pointerMove(barX(), barY(8));
    stage_->pointerDown(barX(), barY(8));
    EXPECT_TRUE(box_->scrollBarDragging());
    EXPECT_EQ(box_->scrollBarCursor()->currentLabel(), "DRAG");

    // Small steps inside the cursor: it moves on the next frame.
    stage_->pointerMove(barX(), barY(12));
    EXPECT_EQ(cursorY(), 0);
    stage_->advanceFrame();
    EXPECT_EQ(cursorY(), 4);
    EXPECT_EQ(box_->scrollV(), int(std::ceil(4 / track() * max)));

    // A step past the cursor's edge: it follows at once instead of letting go.
    double half = track() / 2;
    // The step leaves the cursor's area before a frame could move it, so following at once is what
    // keeps the drag alive.
    stage_->pointerMove(barX(), barY(8 + half));
    EXPECT_TRUE(box_->scrollBarDragging());
    EXPECT_DOUBLE_EQ(cursorY(), half);
    stage_->advanceFrame();
    EXPECT_EQ(box_->scrollV(), int(std::ceil(half / track() * max)));
    // Scroll notices don't move the cursor away from the pointer while dragged.
    EXPECT_DOUBLE_EQ(cursorY(), half);

    stage_->pointerUp(barX(), barY(8 + half));
    EXPECT_FALSE(box_->scrollBarDragging());
    EXPECT_EQ(box_->scrollBarCursor()->currentLabel(), "OUT");
    // Once released, neither a move over the bar nor a frame may scroll the text.
    int kept = box_->scrollV();
    stage_->pointerMove(barX(), barY(10));
    stage_->advanceFrame();
    EXPECT_EQ(box_->scrollV(), kept);
}

TEST_F(TextBoxTest, DragEndsPastTheTrackOrOffTheBar) {
    fill();
    int max = box_->maxScrollV();
    stage_->pointerMove(barX(), barY(8));
    stage_->pointerDown(barX(), barY(8));
    // Below the bottom of the track: the cursor stops at the end and lets go.
    stage_->pointerMove(barX(), barY(box_->height() + 60));
    EXPECT_FALSE(box_->scrollBarDragging());
    EXPECT_EQ(box_->scrollBarCursor()->currentLabel(), "OUT");
    EXPECT_DOUBLE_EQ(cursorY(), track());
    // The scroll position is already at the end here, without a frame, because letting go has to
    // store the final cursor place.
    EXPECT_EQ(box_->scrollV(), max);
    stage_->pointerUp(barX(), barY(box_->height() + 60));

    // Sideways off the bar.
    box_->setScrollV(1);
    stage_->pointerMove(barX(), barY(8));
    stage_->pointerDown(barX(), barY(8));
    stage_->pointerMove(barX() + 80, barY(8));
    EXPECT_FALSE(box_->scrollBarDragging());
    // The button is still down, but coming back to the bar doesn't take up the ended drag.
    stage_->pointerMove(barX(), barY(100));
    stage_->advanceFrame();
    EXPECT_EQ(cursorY(), 0);
    stage_->pointerUp(barX(), barY(100));
}

TEST_F(TextBoxTest, PointerLeavingTheWindowEndsTheDrag) {
    fill();
    stage_->pointerMove(barX(), barY(8));
    stage_->pointerDown(barX(), barY(8));
    stage_->pointerLeave();
    stage_->advanceFrame();
    // The release comes far from the box, so the bar can't count on seeing it over its own cursor.
    stage_->pointerUp(700, 400);
    stage_->advanceFrame();
    EXPECT_FALSE(box_->scrollBarDragging());
    EXPECT_EQ(box_->scrollBarCursor()->currentLabel(), "OUT");
}

TEST_F(TextBoxTest, WheelOverTheFieldMovesTheCursor) {
    fill();
    // A negative delta scrolls down one line per unit: 1 + 3 = 4. The later 10 would give 4 - 10 =
    // -6, which is kept at 1.
    stage_->wheel(BOX_X + 100, BOX_Y + 100, -3);
    EXPECT_EQ(box_->scrollV(), 4);
    EXPECT_DOUBLE_EQ(cursorY(), cursorFor(4));
    stage_->wheel(BOX_X + 100, BOX_Y + 100, 10);
    EXPECT_EQ(box_->scrollV(), 1);
    EXPECT_EQ(cursorY(), 0);
}

TEST_F(TextBoxTest, FieldNoTallerThanTheCursorNeverDividesByZero) {
    box_->setScrolling(true);
    // The track is now 0 long, so dividing a cursor place by it would be 0 / 0.
    box_->setHeight(TextBox::CURSOR_HEIGHT);
    box_->setText(lines(20));
    ASSERT_GT(box_->maxScrollV(), 1);
    box_->setScrollV(3);
    EXPECT_EQ(cursorY(), 0);
    stage_->pointerMove(barX(), barY(8));
    stage_->pointerDown(barX(), barY(8));
    stage_->pointerMove(barX(), barY(10));
    stage_->advanceFrame();
    EXPECT_EQ(cursorY(), 0);
    // The scroll position was 3 before the press. With no track to measure on, the drag counts as
    // the top and brings it back to 1.
    EXPECT_EQ(box_->scrollV(), 1);
    stage_->pointerUp(barX(), barY(10));
    EXPECT_FALSE(std::isnan(cursorY()));
}

TEST_F(TextBoxTest, ForwardsTheFieldsProperties) {
    box_->setText("first\nsecond");
    // Lines are counted from 0 here, unlike scroll positions, which start at 1.
    EXPECT_EQ(box_->getLineText(1), "second");
    box_->setTextColor(0x112233);
    EXPECT_EQ(box_->field()->textColor(), 0x112233u);
    box_->setBorder(false);
    box_->setBackground(true);
    box_->setBackgroundColor(0x445566);
    box_->setSelectable(false);
    box_->setType(rt::TextFieldType::INPUT);
    EXPECT_FALSE(box_->field()->border());
    EXPECT_TRUE(box_->field()->background());
    EXPECT_EQ(box_->field()->backgroundColor(), 0x445566u);
    EXPECT_FALSE(box_->field()->selectable());
    EXPECT_TRUE(box_->field()->isInput());
    box_->setHtmlText("<b>bold</b>");
    // The tags don't come back through text(); they live on as the format checked below.
    EXPECT_EQ(box_->text(), "bold");
    EXPECT_TRUE(box_->field()->getTextFormat().bold.value_or(false));
}

}  // namespace
}  // namespace velto
