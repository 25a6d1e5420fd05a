/*
 * Feeds a Stage made-up pointer moves, presses, releases and keys and checks which display object
 * answers and with which events. The fixture holds the stage, a hand-driven clock and a log; tests
 * build objects, often with square, hook them with record, act through the stage and compare the
 * log, while hit tests ask targetName directly. Objects need their name before record is called,
 * because the log tag is fixed at that moment. Time passes through clock.advance, which decides
 * double clicks and swipes.
 */
#include "platform/display/PointerInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/display/FocusEvent.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/display/SwipeEvent.h"
#include "platform/input/Keyboard.h"

namespace rt {
namespace {

// The fill starts at the sprite's own origin, so unscaled on the stage it covers x to x + size and
// y to y + size; the hit tests below pick their points from that.
std::shared_ptr<Sprite> square(const std::string& name, double x, double y, double size) {
    auto s = Sprite::create();
    s->setName(name);
    s->setPosition(x, y);
    s->graphics().beginFill(0x808080);
    s->graphics().drawRect(0, 0, size, size);
    s->graphics().endFill();
    return s;
}

class PointerFixture : public ::testing::Test {
  protected:
    // Declared before the stage, so it is in place when the stage is created and goes away after
    // it.
    ScopedManualClock clock;
    std::shared_ptr<Stage> stage = Stage::create();
    std::vector<std::string> log;

    void record(DisplayObject& o, const std::vector<const char*>& types) {
        for (const char* t : types) {
            std::string tag = o.name() + "." + t;
            o.addEventListener(t, [this, tag](Event& e) {
                // Bubbled events are left out; otherwise an event aimed at a child would also be
                // logged under its parent's name.
                if (e.eventPhase() != Event::Phase::BUBBLING) {
                    log.push_back(tag);
                }
            });
        }
    }
    std::string targetName(double x, double y) {
        auto t = stage->objectUnderPoint(x, y);
        // Null means no object took the point, and that reads as "stage".
        return t ? t->name() : "stage";
    }
};

TEST_F(PointerFixture, TargetIsTheTopmostEnabledObject) {
    auto back = square("back", 0, 0, 100);
    auto front = square("front", 50, 50, 100);
    stage->addChild(back);
    stage->addChild(front);
    // (75, 75) lies in both squares, which overlap from 50 to 100, and front wins as the later
    // child.
    EXPECT_EQ(targetName(75, 75), "front");
    EXPECT_EQ(targetName(25, 25), "back");
    EXPECT_EQ(targetName(300, 300), "stage");
    front->setMouseEnabled(false);
    EXPECT_EQ(targetName(75, 75), "back");  // the pointer goes through
    front->setMouseEnabled(true);
    front->setVisible(false);
    EXPECT_EQ(targetName(75, 75), "back");
}

TEST_F(PointerFixture, ShapesGiveTheirHitToTheParentAndMouseChildrenStopsAtTheContainer) {
    auto button = Sprite::create();
    button->setName("button");
    auto face = Shape::create();
    face->graphics().beginFill(0);
    face->graphics().drawRect(0, 0, 50, 50);
    button->addChild(face);
    auto label = square("label", 10, 10, 20);
    button->addChild(label);
    stage->addChild(button);
    // Just the unnamed face, a Shape, covers (40, 40), and its hit counts for the button; (15, 15)
    // also lies in the label, which spans 10 to 30 and can take the pointer itself.
    EXPECT_EQ(targetName(40, 40), "button");
    EXPECT_EQ(targetName(15, 15), "label");
    button->setMouseChildren(false);
    EXPECT_EQ(targetName(15, 15), "button");
    button->setMouseEnabled(false);
    EXPECT_EQ(targetName(15, 15), "stage");  // neither it nor its children take the pointer
}

TEST_F(PointerFixture, MaskedAreasTakeNoPointer) {
    auto content = square("content", 0, 0, 100);
    auto mask = Shape::create();
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(0, 0, 50, 100);
    stage->addChild(content);
    stage->addChild(mask);
    content->setMask(mask);
    // The mask is the later child and covers this point too, yet it takes no hit itself; (75, 50)
    // is inside content but beyond the mask's right edge at 50.
    EXPECT_EQ(targetName(25, 50), "content");
    EXPECT_EQ(targetName(75, 50), "stage");
}

TEST_F(PointerFixture, HitAreaStandsForTheSprite) {
    auto btn = square("btn", 0, 0, 10);
    auto area = Shape::create();
    area->graphics().beginFill(0);
    area->graphics().drawRect(0, 0, 80, 80);
    btn->addChild(area);
    btn->setHitArea(area);
    stage->addChild(btn);
    EXPECT_EQ(targetName(60, 60), "btn");
    EXPECT_EQ(targetName(90, 90), "stage");
}

TEST_F(PointerFixture, OverOutAndRollEventsFollowThePointer) {
    auto panel = square("panel", 0, 0, 200);
    auto a = square("a", 10, 10, 50);
    auto b = square("b", 100, 10, 50);
    stage->addChild(panel);
    panel->addChild(a);
    panel->addChild(b);
    for (auto* o : {static_cast<DisplayObject*>(panel.get()), static_cast<DisplayObject*>(a.get()),
                    static_cast<DisplayObject*>(b.get())}) {
        record(*o, {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OVER,
                    MouseEvent::ROLL_OUT});
    }
    stage->pointerMove(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"panel.rollOver", "a.rollOver", "a.mouseOver"}));
    log.clear();
    stage->pointerMove(120, 20);
    // The panel holds both squares, so moving from a to b gives it no roll events; leaving runs
    // from the inside out before entering starts.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.mouseOut", "a.rollOut", "b.rollOver", "b.mouseOver"}));
    log.clear();
    stage->pointerMove(500, 400);
    EXPECT_EQ(log, (std::vector<std::string>{"b.mouseOut", "b.rollOut", "panel.rollOut"}));
}

TEST_F(PointerFixture, ClickNeedsPressAndReleaseOnTheSameObject) {
    auto a = square("a", 0, 0, 50);
    auto b = square("b", 100, 0, 50);
    stage->addChild(a);
    stage->addChild(b);
    record(*a, {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK,
                MouseEvent::RELEASE_OUTSIDE});
    record(*b, {MouseEvent::MOUSE_UP, MouseEvent::CLICK});
    stage->pointerDown(10, 10);
    // The release point may differ from the press as long as the object is the same; released over
    // b, the press on a ends in releaseOutside and neither gets a click.
    stage->pointerUp(12, 12);
    EXPECT_EQ(log, (std::vector<std::string>{"a.mouseDown", "a.mouseUp", "a.click"}));
    log.clear();
    stage->pointerDown(10, 10);
    stage->pointerUp(110, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"a.mouseDown", "b.mouseUp", "a.releaseOutside"}));
}

TEST_F(PointerFixture, MouseEventsCarryStageAndLocalPoints) {
    auto a = square("a", 100, 50, 50);
    a->setScale(2);
    stage->addChild(a);
    // The type stays "none" unless a click arrives, so a lost event shows up in the first check.
    MouseEvent seen("none");
    a->on<MouseEvent>(MouseEvent::CLICK, [&](MouseEvent& e) { seen = e; });
    stage->setModifiers({true, false, false});
    stage->pointerDown(120, 70);
    stage->pointerUp(120, 70);
    EXPECT_EQ(seen.type(), "click");
    EXPECT_DOUBLE_EQ(seen.stageX, 120);
    // The sprite sits at (100, 50) with scale 2, so the stage point (120, 70) becomes (20 / 2, 20
    // / 2) = (10, 10).
    EXPECT_DOUBLE_EQ(seen.localX, 10);
    EXPECT_DOUBLE_EQ(seen.localY, 10);
    EXPECT_TRUE(seen.shiftKey);
}

TEST_F(PointerFixture, DoubleClickWithinTheDelay) {
    auto a = square("a", 0, 0, 50);
    a->setDoubleClickEnabled(true);
    stage->addChild(a);
    int doubles = 0;
    a->addEventListener(MouseEvent::DOUBLE_CLICK, [&](Event&) { ++doubles; });
    auto click = [&] {
        stage->pointerDown(5, 5);
        stage->pointerUp(5, 5);
    };
    click();
    clock.advance(200);
    click();
    EXPECT_EQ(doubles, 1);
    clock.advance(1000);
    click();
    EXPECT_EQ(doubles, 1);
}

TEST_F(PointerFixture, HandCursorOverButtons) {
    auto btn = square("btn", 0, 0, 50);
    auto icon = square("icon", 10, 10, 10);
    btn->addChild(icon);
    stage->addChild(btn);
    stage->pointerMove(15, 15);
    EXPECT_EQ(stage->currentCursor(), Cursor::ARROW);
    btn->setButtonMode(true);
    // No pointer move came in between: currentCursor has to follow a changed button setting while
    // the pointer rests.
    EXPECT_EQ(stage->currentCursor(), Cursor::HAND);  // the child inherits its button's cursor
    btn->setUseHandCursor(false);
    EXPECT_EQ(stage->currentCursor(), Cursor::ARROW);
}

TEST_F(PointerFixture, QuickDragsAreSwipes) {
    auto area = square("area", 0, 0, 400);
    stage->addChild(area);
    std::vector<SwipeEvent::Direction> seen;
    stage->on<SwipeEvent>(SwipeEvent::SWIPE, [&](SwipeEvent& e) { seen.push_back(e.direction); });
    // Drags run from (x0, y0) to (x1, y1) in ms milliseconds. The first goes 200 units left with
    // 10 of drift and counts as LEFT; y grows downwards, so 300 to 100 in the third is UP.
    struct Case {
        double x0, y0, x1, y1, ms;
    } cases[] = {{300, 100, 100, 110, 200},
                 {100, 100, 300, 90, 200},
                 {100, 300, 110, 100, 100},
                 {100, 100, 130, 100, 100},   // too short
                 {100, 100, 300, 100, 900}};  // too slow
    for (auto& c : cases) {
        stage->pointerDown(c.x0, c.y0);
        // The clock has to advance between press and release, since the duration separates a swipe
        // from a slow drag.
        clock.advance(c.ms);
        stage->pointerMove(c.x1, c.y1);
        stage->pointerUp(c.x1, c.y1);
    }
    using D = SwipeEvent::Direction;
    EXPECT_EQ(seen, (std::vector<D>{D::LEFT, D::RIGHT, D::UP}));
}

TEST_F(PointerFixture, KeysGoToTheFocusAndBubbleToTheStage) {
    struct Field : Sprite {
        bool acceptsFocus() const override { return true; }
    };
    auto field = std::shared_ptr<Field>(new Field());
    field->setName("field");
    field->graphics().beginFill(0);
    field->graphics().drawRect(0, 0, 100, 20);
    stage->addChild(field);
    record(*field, {FocusEvent::FOCUS_IN, FocusEvent::FOCUS_OUT, KeyboardEvent::KEY_DOWN});
    std::uint32_t stageKey = 0;
    stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN,
                             [&](KeyboardEvent& e) { stageKey = e.keyCode; });
    stage->pointerDown(10, 10);
    stage->pointerUp(10, 10);
    EXPECT_EQ(stage->focus(), field);
    stage->keyDown(Keyboard::ENTER, 13);
    EXPECT_EQ(stageKey, Keyboard::ENTER);
    stage->pointerDown(300, 300);  // elsewhere: the focus goes
    EXPECT_EQ(stage->focus(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"field.focusIn", "field.keyDown", "field.focusOut"}));
    stage->keyDown(Keyboard::BACK);
    // Without a focus the key goes to the stage itself, and a code wider than 16 bits must arrive
    // whole.
    EXPECT_EQ(stageKey, 16777238u);
}

TEST_F(PointerFixture, TheTabKeyMovesTheFocusAlongVisibleFieldsWhileTabNavigationIsOn) {
    struct Field : Sprite {
        bool acceptsFocus() const override { return true; }
    };
    std::vector<std::shared_ptr<Field>> fields;
    auto panel = Sprite::create();
    stage->addChild(panel);
    // Four fields go into the panel and c straight onto the stage after it, so the walk has to
    // cross containers. They draw nothing, so Tab cannot depend on a filled area.
    for (const char* name : {"a", "hidden", "b", "off", "c"}) {
        auto f = std::shared_ptr<Field>(new Field());
        f->setName(name);
        (std::string(name) == "c" ? static_cast<DisplayObjectContainer&>(*stage)
                                  : static_cast<DisplayObjectContainer&>(*panel))
            .addChild(f);
        fields.push_back(f);
    }
    fields[1]->setVisible(false);
    fields[3]->setMouseEnabled(false);
    auto focused = [&] { return stage->focus() ? stage->focus()->name() : std::string("-"); };
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        stage->keyDown(Keyboard::TAB);
        order.push_back(focused());
    }
    // hidden and off are skipped, and after c the walk wraps round to a.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a"}));
    stage->setModifiers({true, false, false});
    stage->keyDown(Keyboard::TAB);
    EXPECT_EQ(focused(), "c") << "shift goes backwards";
    stage->setModifiers({});

    // A listener that keeps the key, and the navigation switched off, leave the focus.
    Connection keep = fields[4]->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN,
                                                   [](KeyboardEvent& e) { e.preventDefault(); });
    stage->keyDown(Keyboard::TAB);
    EXPECT_EQ(focused(), "c");
    // The listener goes first, so the next unmoved focus is due to the switch alone.
    keep.disconnect();
    stage->setTabNavigation(false);
    stage->keyDown(Keyboard::TAB);
    EXPECT_EQ(focused(), "c");
    stage->setTabNavigation(true);
    stage->keyDown(Keyboard::TAB);
    EXPECT_EQ(focused(), "a");
}

}  // namespace
}  // namespace rt
