/*
 * Checks how display containers keep their children: their order, their single parent, lookup by
 * dotted path, and what joining or leaving the stage does to a subtree. The tests build small
 * trees of sprites and shapes, change them through the container, then read the result from the
 * child list, from parent() or from stage(). The rule behind them is that a container's list and
 * its children's parent links change together.
 */
#include "platform/display/DisplayObjectContainer.h"

#include <gtest/gtest.h>

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

std::shared_ptr<Sprite> named(const std::string& n) {
    auto s = Sprite::create();
    s->setName(n);
    return s;
}

TEST(DisplayObjectContainer, KeepsChildOrderThroughMoves) {
    auto c = Sprite::create();
    auto a = named("a"), b = named("b"), d = named("d");
    c->addChild(a);
    c->addChild(b);
    c->addChildAt(d, 0);
    // Joins the names from index 0 upwards, so in "dab" d is at the bottom and b on top.
    auto names = [&] {
        std::string s;
        for (auto& ch : c->children()) {
            s += ch->name();
        }
        return s;
    };
    EXPECT_EQ(names(), "dab");
    c->swapChildren(d.get(), b.get());
    EXPECT_EQ(names(), "bad");
    c->setChildIndex(d.get(), 0);
    EXPECT_EQ(names(), "dba");
    c->addChild(d);  // re-adding moves it on top
    EXPECT_EQ(names(), "bad");
    EXPECT_EQ(c->removeChildAt(1), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(names(), "bd");
    // a has already left, so the removal finds nothing and returns null.
    EXPECT_EQ(c->removeChild(a.get()), nullptr);
}

TEST(DisplayObjectContainer, AChildHasOneParent) {
    auto p1 = Sprite::create(), p2 = Sprite::create();
    auto kid = named("kid");
    p1->addChild(kid);
    // Adding to p2 also takes the child out of p1; otherwise both lists would hold it while it can
    // name only one parent.
    p2->addChild(kid);
    EXPECT_EQ(p1->numChildren(), 0);
    EXPECT_EQ(kid->parent(), p2.get());
}

TEST(DisplayObjectContainer, AChildOutlivingItsContainerHasNoParent) {
    auto kid = named("kid");
    {
        auto gone = Sprite::create();
        gone->addChild(kid);
    }
    // The test still owns the child, so the container has to clear the link as it goes, or
    // parent() would point at a destroyed object.
    EXPECT_EQ(kid->parent(), nullptr);
    auto next = Sprite::create();
    next->addChild(kid);
    EXPECT_EQ(kid->parent(), next.get());
}

TEST(DisplayObjectContainer, RefusesToHoldItsOwnAncestor) {
    auto outer = Sprite::create(), inner = Sprite::create();
    outer->addChild(inner);
    // Accepting this would close a loop: a walk up the parents would never end, and the two shared
    // pointers would keep each other alive.
    EXPECT_EQ(inner->addChild(outer), nullptr);
    EXPECT_EQ(outer->addChild(outer), nullptr);
    EXPECT_EQ(outer->parent(), nullptr);
}

TEST(DisplayObjectContainer, FindsChildrenByDottedPathAndFailsNamingThePath) {
    auto root = named("mcHome");
    auto buddy = named("clipBuddy");
    auto btn = named("btnAddBuddy");
    root->addChild(buddy);
    buddy->addChild(btn);
    buddy->addChild(Shape::create());
    EXPECT_EQ(root->findChild<Sprite>("clipBuddy.btnAddBuddy"), btn);
    EXPECT_EQ(root->findPath("clipBuddy.nothing"), nullptr);
    try {
        root->findChild<Sprite>("clipBuddy.btnRemove");
        FAIL() << "no exception";
    } catch (const MissingChildError& e) {
        // The message has to carry both the name of the object searched from and the full path
        // asked for.
        EXPECT_NE(std::string(e.what()).find("mcHome"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("clipBuddy.btnRemove"), std::string::npos);
    }
    // The button exists but is a Sprite, so a wrong type fails in the same way as a missing child.
    EXPECT_THROW(root->findChild<Shape>("clipBuddy.btnAddBuddy"), MissingChildError);
}

TEST(DisplayObjectContainer, StageEventsReachTheWholeSubtree) {
    auto stage = Stage::create();
    auto branch = Sprite::create();
    auto leaf = Shape::create();
    branch->addChild(leaf);
    std::vector<std::string> log;
    leaf->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { log.push_back("leaf+"); });
    branch->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { log.push_back("branch+"); });
    leaf->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event& e) {
        // Still on stage while the event runs.
        log.push_back(static_cast<Shape*>(e.currentTarget())->stage() ? "leaf-on" : "leaf-off");
    });
    stage->addChild(branch);
    EXPECT_EQ(leaf->stage(), stage.get());
    stage->removeChild(branch.get());
    EXPECT_EQ(leaf->stage(), nullptr);
    // The parent hears of the stage before its child does. On removal the event runs before the
    // link is cut, so a listener can still reach the stage.
    EXPECT_EQ(log, (std::vector<std::string>{"branch+", "leaf+", "leaf-on"}));
}

TEST(DisplayObjectContainer, RemovingTheFocusedObjectClearsTheFocus) {
    auto stage = Stage::create();
    auto s = Sprite::create();
    stage->addChild(s);
    stage->setFocus(s);
    EXPECT_EQ(stage->focus(), s);
    stage->removeChild(s.get());
    // The test still holds s, so the focus does not lapse by itself: the removal has to clear it.
    EXPECT_EQ(stage->focus(), nullptr);
}

}  // namespace
}  // namespace rt
