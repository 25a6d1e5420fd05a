/*
 * Checks how events travel through a display tree and which listeners hear them. Listeners write
 * to a log, a string or a counter, an event goes out through dispatchEvent, and the test compares
 * the record. The propagation tests share a stage, outer, inner tree whose log entries pair a
 * listener's tag with the phase number, so one comparison covers order and phase together. Later
 * tests use a lone sprite, except the last, where a listener drops the dispatching child.
 */
#include "platform/display/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

struct Tree {
    std::shared_ptr<Stage> stage = Stage::create();
    std::shared_ptr<Sprite> outer = Sprite::create();
    std::shared_ptr<Sprite> inner = Sprite::create();
    std::vector<std::string> log;

    Tree() {
        stage->addChild(outer);
        outer->addChild(inner);
        outer->setName("outer");
        inner->setName("inner");
    }
    void listen(DisplayObject& o, const std::string& tag, bool capture) {
        // The lambda keeps this, so the Tree has to stay where it is while its listeners can run;
        // the tag is copied because callers pass temporaries.
        o.addEventListener(
            "ping",
            [this, tag](Event& e) {
                // Capturing logs 1, the target 2 and bubbling 3, so outer's bubble listener gives
                // "outer:3" for an event sent to inner.
                log.push_back(tag + ":" + std::to_string(int(e.eventPhase())));
            },
            capture);
    }
};

TEST(EventDispatcher, CapturesFromTheStageDownThenBubblesUp) {
    Tree t;
    for (DisplayObject* o :
         {static_cast<DisplayObject*>(t.stage.get()), static_cast<DisplayObject*>(t.outer.get()),
          static_cast<DisplayObject*>(t.inner.get())}) {
        std::string tag = o == t.stage.get() ? "stage" : o->name();
        t.listen(*o, tag + "-capture", true);
        t.listen(*o, tag, false);
    }
    Event e("ping", true);
    t.inner->dispatchEvent(e);
    // inner-capture does not appear: at the target the capture listener stays silent, and inner
    // runs once, in phase 2.
    std::vector<std::string> want = {"stage-capture:1", "outer-capture:1", "inner:2", "outer:3",
                                     "stage:3"};
    EXPECT_EQ(t.log, want);
    EXPECT_EQ(e.target(), t.inner.get());
}

TEST(EventDispatcher, NonBubblingEventsStopAtTheTarget) {
    Tree t;
    t.listen(*t.outer, "outer", false);
    t.listen(*t.inner, "inner", false);
    Event e("ping", false);
    t.inner->dispatchEvent(e);
    EXPECT_EQ(t.log, std::vector<std::string>{"inner:2"});
}

TEST(EventDispatcher, StopPropagationLetsTheCurrentObjectFinish) {
    Tree t;
    t.inner->addEventListener("ping", [](Event& e) { e.stopPropagation(); });
    t.listen(*t.inner, "inner-second", false);
    t.listen(*t.outer, "outer", false);
    Event e("ping", true);
    t.inner->dispatchEvent(e);
    // inner-second still runs after stopPropagation because it sits on the same object; outer, one
    // step up, hears nothing.
    EXPECT_EQ(t.log, std::vector<std::string>{"inner-second:2"});

    t.log.clear();
    t.inner->removeAllEventListeners();
    t.inner->addEventListener("ping", [](Event& e) { e.stopImmediatePropagation(); });
    t.listen(*t.inner, "inner-second", false);
    Event again("ping", true);
    t.inner->dispatchEvent(again);
    EXPECT_TRUE(t.log.empty());
}

TEST(EventDispatcher, HigherPriorityRunsFirstThenOrderAdded) {
    auto s = Sprite::create();
    std::string order;
    s->addEventListener("x", [&](Event&) { order += "a"; });
    s->addEventListener(
        "x", [&](Event&) { order += "b"; }, false, 5);
    s->addEventListener("x", [&](Event&) { order += "c"; });
    s->addEventListener(
        "x", [&](Event&) { order += "d"; }, false, 5);
    Event e("x");
    s->dispatchEvent(e);
    // b and d have priority 5 and go first; equal priorities keep the order of adding, which gives
    // b, d, a, c.
    EXPECT_EQ(order, "bdac");
}

TEST(EventDispatcher, ListenersAreRemovedByHandleOrOwnerEvenMidDispatch) {
    auto s = Sprite::create();
    int a = 0, b = 0, c = 0;
    // The first listener captures this by reference before it is assigned, so by dispatch time it
    // names the b listener and can cut it off while the event is under way.
    Connection second;
    s->addEventListener("x", [&](Event&) {
        ++a;
        second.disconnect();
    });
    second = s->addEventListener("x", [&](Event&) { ++b; });
    int owner = 0;
    s->addEventListener(
        "x", [&](Event&) { ++c; }, false, 0, &owner);
    Event e("x");
    s->dispatchEvent(e);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    s->removeEventListenersOf(&owner);
    Event e2("x");
    s->dispatchEvent(e2);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(s->hasEventListener("y"));
    EXPECT_TRUE(s->hasEventListener("x"));
}

TEST(EventDispatcher, TypedListenersSeeOnlyTheirEventClass) {
    auto s = Sprite::create();
    struct Custom : Event {
        Custom() : Event("x") {}
        int value = 7;
    };
    int seen = 0;
    s->on<Custom>("x", [&](Custom& c) { seen += c.value; });
    Event plain("x");
    s->dispatchEvent(plain);
    Custom custom;
    s->dispatchEvent(custom);
    EXPECT_EQ(seen, 7);
}

TEST(EventDispatcher, PreventDefaultOnlyForCancelableEvents) {
    auto s = Sprite::create();
    s->addEventListener("x", [](Event& e) { e.preventDefault(); });
    Event notCancelable("x");
    EXPECT_TRUE(s->dispatchEvent(notCancelable));
    Event cancelable("x", false, true);
    EXPECT_FALSE(s->dispatchEvent(cancelable));
}

TEST(EventDispatcher, AListenerMayDestroyItsObject) {
    auto stage = Stage::create();
    auto child = Sprite::create();
    stage->addChild(child);
    bool parentSaw = false;
    stage->addEventListener("x", [&](Event&) { parentSaw = true; });
    child->addEventListener("x", [&](Event&) {
        // The tree's reference and the test's both go here, so the running dispatch must itself
        // hold the child, and it must have its path already, since the stage still hears the
        // bubble.
        stage->removeChild(child.get());
        child.reset();
    });
    Event e("x", true);
    std::weak_ptr<Sprite> weak = child;
    child->dispatchEvent(e);
    EXPECT_TRUE(parentSaw);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace rt
