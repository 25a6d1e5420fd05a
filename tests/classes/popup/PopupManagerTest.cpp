/*
 * Follows popups through the manager's queue, their entry and exit animations and their closing,
 * using a fake popup that records its hooks. show() opens at once and add() waits for the open
 * ones to leave; answering a popup fires its closed signal, which calls the opener's function and
 * starts the exit. Time moves only when a test calls advance(), which steps the clock and the
 * tweener together. The manager, tweener, quality and unavailable-popup handler are shared static
 * state, so the fixture resets what its tests depend on.
 */
#include "classes/popup/PopupManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/IUnavailableViews.h"
#include "platform/core/Clock.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"

namespace velto {
namespace {

// A popup that records its hooks and can refuse its showing in either way.
class FakePopup : public rt::Sprite, public IPopup {
  public:
    // CANCEL_FLAG marks the container as canceled, while CLOSE_WITH_RESULT fires the closed signal
    // from inside onOpening(), before the popup has been seen.
    enum class Refusal { NONE, CANCEL_FLAG, CLOSE_WITH_RESULT };

    static std::shared_ptr<FakePopup> create(Refusal refusal = Refusal::NONE) {
        auto p = std::shared_ptr<FakePopup>(new FakePopup());
        p->refusal = refusal;
        return p;
    }
    // The manager listens to this signal, so dispatching it is how the popup reports its result.
    ClosedSignal* closed() override { return &closed_; }
    void onOpening() override {
        // Recorded before any refusal or exception, so "opening" appears in the list even when the
        // showing fails.
        hooks.push_back("opening");
        if (!lacksOnOpening.empty()) {
            throw rt::MissingChildError(lacksOnOpening);
        }
        if (refusal == Refusal::CANCEL_FLAG) {
            // Works only because the container is attached before this hook runs.
            PopupContainer::of(*this)->canceled = true;
        } else if (refusal == Refusal::CLOSE_WITH_RESULT) {
            closed_.dispatch({false});
        }
    }
    void onOpened() override { hooks.push_back("opened"); }
    void onClosing() override { hooks.push_back("closing"); }
    void onClosed() override { hooks.push_back("closed"); }
    std::string damage() const override { return damaged; }
    // Stands in for a button press: the result goes the same way as a real popup's answer.
    void answer(const PopupResult& r) { closed_.dispatch(r); }

    std::vector<std::string> hooks;
    Refusal refusal = Refusal::NONE;
    // Damaged files found when it was built, or only when it opens.
    std::string damaged;
    std::string lacksOnOpening;

  private:
    ClosedSignal closed_;
};

// What the openers' functions received, in order.
struct Results {
    std::vector<std::string> calls;
    // The returned function keeps a pointer to this object, so Results must outlive the popups
    // still held by the manager. An answer of "yes" given to "first" is stored as first["yes"].
    PopupManager::OnClosed as(const std::string& who) {
        return [this, who](const PopupResult& r) { calls.push_back(who + r.toString()); };
    }
};

class PopupManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::Tweener::reset();
        // Gives the tweener the current time after its reset, so the first step of advance() is
        // measured from here.
        rt::Tweener::update(clock.now());
        // The quality decides which animation runs, and one test changes it, so it is set again
        // each time.
        Device::quality = Device::QUALITY_HIGH;
        PopupManager::reset();
        stage = rt::Stage::create(800, 480);
        layer = rt::Sprite::create();
        // Puts the layer's origin in the middle of the 800 by 480 stage, so a popup at rest sits
        // at 0, 0.
        layer->setPosition(400, 240);
        stage->addChild(layer);
        PopupManager::setLayer(layer);
    }
    void TearDown() override {
        PopupManager::reset();
        rt::Tweener::reset();
    }
    // Moves in frames of about 33 ms instead of one jump, so a popup opened when another has left
    // gets frames of its own. For 150 ms that is four whole frames and a rest of about 17 ms.
    void advance(double ms) {
        const double frame = 1000.0 / 30;
        while (ms > 0) {
            double step = ms < frame ? ms : frame;
            clock.advance(step);
            rt::Tweener::update(clock.now());
            ms -= step;
        }
    }
    static bool onLayer(const std::shared_ptr<FakePopup>& p) {
        // A popup without a container and one whose container has left its parent both count as
        // gone.
        auto* c = PopupContainer::of(*p);
        return c && c->parent() != nullptr;
    }

    rt::ScopedManualClock clock;
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<rt::Sprite> layer;
    Results results;
};

TEST_F(PopupManagerTest, QueuedPopupOpensOnlyOnceTheOpenOneHasLeft) {
    auto first = FakePopup::create();
    auto second = FakePopup::create();
    PopupManager::add(first, "first", results.as("first"));
    PopupManager::add(second, "second", results.as("second"));
    EXPECT_TRUE(PopupManager::isOpened("first"));
    EXPECT_TRUE(PopupManager::isInQueue("second"));
    // Counts the open popup and the queued one together.
    EXPECT_EQ(PopupManager::numPopups(), 2u);

    advance(400);
    first->answer({"yes"});
    // The opener hears the result as soon as the answer is given, not when the exit animation
    // ends.
    EXPECT_EQ(results.calls, std::vector<std::string>{R"(first["yes"])"});
    // Still leaving: open, and the queue waits.
    advance(150);
    EXPECT_TRUE(PopupManager::isOpened("first"));
    EXPECT_TRUE(second->hooks.empty());
    // The exit is still running 150 ms after the answer and is over by 250 ms. The second popup
    // has opened by then but is still in its entry animation, hence the single "opening" hook.
    advance(100);
    EXPECT_FALSE(PopupManager::isOpened("first"));
    EXPECT_TRUE(PopupManager::isOpened("second"));
    EXPECT_EQ(first->hooks, (std::vector<std::string>{"opening", "opened", "closing", "closed"}));
    EXPECT_EQ(second->hooks, std::vector<std::string>{"opening"});
}

TEST_F(PopupManagerTest, OpenersFunctionThatAddsWaitsButOneThatShowsOpensAtOnce) {
    auto first = FakePopup::create();
    auto queued = FakePopup::create();
    auto shown = FakePopup::create();
    // Runs while the first popup is leaving. show() ignores that and opens beside it, whereas
    // add() counts it as still open and queues.
    PopupManager::show(first, "first", [&](const PopupResult&) {
        PopupManager::add(queued, "queued");
        PopupManager::show(shown, "shown");
    });
    advance(400);
    first->answer({});
    EXPECT_TRUE(PopupManager::isOpened("shown"));
    EXPECT_TRUE(PopupManager::isInQueue("queued"));
    advance(300);
    // The shown one is still open, so the queued one keeps waiting.
    EXPECT_FALSE(PopupManager::isOpened("first"));
    EXPECT_TRUE(PopupManager::isInQueue("queued"));
    shown->answer({});
    advance(300);
    EXPECT_TRUE(PopupManager::isOpened("queued"));
}

TEST_F(PopupManagerTest, CloseAllClosesTheOpenOnesAndForgetsTheQueue) {
    std::vector<std::shared_ptr<FakePopup>> popups;
    for (int i = 0; i < 5; ++i) {
        popups.push_back(FakePopup::create());
    }
    PopupManager::show(popups[0], "a", results.as("a"));
    PopupManager::show(popups[1], "b", results.as("b"));
    PopupManager::add(popups[2], "c", results.as("c"));
    PopupManager::add(popups[3], "d", results.as("d"));
    PopupManager::add(popups[4], "e", results.as("e"));
    ASSERT_TRUE(PopupManager::dimmer()->visible());

    PopupManager::closeAll();
    // Open popups close with an empty result. The openers of queued ones are never called, since
    // those popups were never shown.
    EXPECT_EQ(results.calls, (std::vector<std::string>{"a[]", "b[]"}));
    EXPECT_FALSE(PopupManager::dimmer()->visible());
    EXPECT_FALSE(PopupManager::isInQueue("c"));
    advance(1000);
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(popups[i]->hooks.empty());
    }
    // Still two calls after a full second: nothing from the queue was opened or answered late.
    EXPECT_EQ(results.calls.size(), 2u);
}

TEST_F(PopupManagerTest, CloseByIdGivesItsResultAndLeavesQueuedOnesAlone) {
    auto open = FakePopup::create();
    auto queued = FakePopup::create();
    PopupManager::show(open, "no_connexion", results.as("open"));
    PopupManager::add(queued, "other", results.as("queued"));
    // Closing by id touches open popups only, so the queued one stays and its opener hears
    // nothing.
    PopupManager::close("other", {"yes"});
    EXPECT_TRUE(PopupManager::isInQueue("other"));
    PopupManager::close("no_connexion", {"yes"});
    PopupManager::close("no_connexion", {"no"});  // already closing: ignored
    EXPECT_EQ(results.calls, std::vector<std::string>{R"(open["yes"])"});
    // An unknown id is simply ignored.
    PopupManager::close("nothing");
    advance(250);
    EXPECT_TRUE(PopupManager::isOpened("other"));
}

TEST_F(PopupManagerTest, OneDimmerUnderStackedPopupsGoesWithTheLast) {
    auto a = FakePopup::create();
    auto b = FakePopup::create();
    PopupManager::show(a, "a");
    PopupManager::show(b, "b");
    auto dimmer = PopupManager::dimmer();
    ASSERT_TRUE(dimmer);
    // Index 0 is the back of the layer, so the dimmer lies behind both popups.
    EXPECT_EQ(layer->getChildIndex(dimmer.get()), 0);
    // The dimmer is the layer's one direct Shape child, because popups sit inside containers. A
    // second dimmer would make this count 2.
    EXPECT_EQ(std::count_if(layer->children().begin(), layer->children().end(),
                            [](auto& c) { return dynamic_cast<rt::Shape*>(c.get()); }),
              1);
    b->answer({});
    advance(300);
    EXPECT_TRUE(dimmer->visible());
    a->answer({});
    advance(300);
    EXPECT_FALSE(dimmer->visible());
    EXPECT_EQ(layer->numChildren(), 1);  // only the dimmer is left
}

TEST_F(PopupManagerTest, OnlyTheTopPopupTakesPointerInput) {
    auto a = FakePopup::create();
    auto b = FakePopup::create();
    PopupManager::show(a, "a");
    PopupManager::show(b, "b");
    auto* ca = PopupContainer::of(*a);
    auto* cb = PopupContainer::of(*b);
    // Both flags must be off: with only one cleared, either the container or its children would
    // still take input.
    EXPECT_FALSE(ca->mouseEnabled() || ca->mouseChildren());
    EXPECT_TRUE(cb->mouseEnabled() && cb->mouseChildren());
    b->answer({});
    advance(300);
    // Input returns to the lower popup once the one above has left.
    EXPECT_TRUE(ca->mouseEnabled() && ca->mouseChildren());
}

TEST_F(PopupManagerTest, RefusedShowingIsNeverSeenAndTheQueueMovesOn) {
    struct Case {
        FakePopup::Refusal refusal;
        const char* result;
    };
    // Both ways of refusing must behave alike except for the result: the flag gives an empty one,
    // the early close passes on its own false.
    for (Case c : {Case{FakePopup::Refusal::CANCEL_FLAG, "x[]"},
                   Case{FakePopup::Refusal::CLOSE_WITH_RESULT, "x[false]"}}) {
        results.calls.clear();
        auto refusing = FakePopup::create(c.refusal);
        auto next = FakePopup::create();
        PopupManager::add(refusing, "refusing", results.as("x"));
        PopupManager::add(next, "next");
        // The container is still attached although the popup was refused, because it goes through
        // its exit unseen.
        auto* container = PopupContainer::of(*refusing);
        ASSERT_TRUE(container);
        EXPECT_FALSE(container->visible());
        EXPECT_EQ(results.calls, std::vector<std::string>{c.result});
        // In the first round there may be no dimmer yet, so the pointer is tested before its
        // visibility.
        EXPECT_FALSE(PopupManager::dimmer() && PopupManager::dimmer()->visible());
        advance(150);
        // A refused popup holds its place for the usual exit time: at 150 ms the queue still
        // waits, at 250 ms the next one is open.
        EXPECT_TRUE(PopupManager::isInQueue("next"));
        advance(100);
        EXPECT_TRUE(PopupManager::isOpened("next"));
        EXPECT_EQ(refusing->hooks, (std::vector<std::string>{"opening", "closing", "closed"}));
        // Clears "next" so the second round starts with nothing open or queued.
        PopupManager::closeAll();
        advance(300);
    }
}

TEST_F(PopupManagerTest, KeptPopupShownAgainDuringItsExitWorksInANewContainer) {
    auto kept = FakePopup::create();
    PopupManager::show(kept, "popup_system", results.as("1"));
    advance(400);
    kept->answer({});
    auto* old = PopupContainer::of(*kept);
    // The id is copied and only a weak reference is kept, since the old container may be destroyed
    // before the checks below.
    int oldId = old->id();
    std::weak_ptr<rt::DisplayObject> oldRef = old->weak_from_this();
    // Stops in the middle of the exit, while the old container is still on the layer.
    advance(100);
    PopupManager::show(kept, "popup_system", results.as("2"));
    auto* fresh = PopupContainer::of(*kept);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GT(fresh->id(), oldId);
    // The leaving container no longer counts as open, even though it shares its id with the new
    // one.
    EXPECT_EQ(PopupManager::openContainers().size(), 1u);
    advance(150);
    // The old container has left the layer (and may be gone altogether).
    auto oldNow = oldRef.lock();
    EXPECT_TRUE(!oldNow || oldNow->parent() == nullptr);
    advance(200);
    // The old container left quietly: no hook ran, the new one is open under its dimmer.
    EXPECT_EQ(kept->hooks,
              (std::vector<std::string>{"opening", "opened", "closing", "opening", "opened"}));
    EXPECT_TRUE(PopupManager::isOpened("popup_system"));
    EXPECT_TRUE(PopupManager::dimmer()->visible());
    kept->answer({"again"});
    advance(300);
    // Each opener is called once with its own result; the second answer does not reach the first
    // opener.
    EXPECT_EQ(results.calls, (std::vector<std::string>{"1[]", R"(2["again"])"}));
    EXPECT_EQ(PopupManager::numPopups(), 0u);
}

TEST_F(PopupManagerTest, AnimationsFollowTheRenderingQuality) {
    struct Case {
        int quality;
        double startScale, startAlpha;
        bool slidesDown;
    };
    // High and medium quality grow from 0.7 at full opacity, while low quality keeps full size and
    // fades in from 0.
    for (Case c :
         {Case{Device::QUALITY_HIGH, 0.7, 1, true}, Case{Device::QUALITY_MEDIUM, 0.7, 1, true},
          Case{Device::QUALITY_LOW, 1, 0, false}}) {
        Device::quality = c.quality;
        auto p = FakePopup::create();
        PopupManager::show(p, "p");
        auto* container = PopupContainer::of(*p);
        EXPECT_DOUBLE_EQ(container->scaleX(), c.startScale);
        EXPECT_DOUBLE_EQ(container->alpha(), c.startAlpha);
        advance(300);
        EXPECT_DOUBLE_EQ(container->scaleX(), 1);
        EXPECT_DOUBLE_EQ(container->alpha(), 1);
        EXPECT_EQ(p->hooks.back(), "opened");
        p->answer({});
        advance(100);
        if (c.slidesDown) {
            // By 100 ms the container is near half the app's height below its resting point,
            // within 20; at low quality it is about half faded instead.
            EXPECT_NEAR(container->y(), PopupManager::appHeight() / 2, 20);
        } else {
            EXPECT_NEAR(container->alpha(), 0.5, 0.1);
        }
        // Lets the exit finish, so the next round can show a popup under the same id.
        advance(200);
    }
}

TEST_F(PopupManagerTest, StartPointFliesInFromStageCoordinates) {
    auto p = FakePopup::create();
    // The point is given on the stage and converted to the layer: 500 - 400 = 100 and 340 - 240 =
    // 100.
    PopupManager::show(p, "p", {}, rt::Point{500, 340});
    auto* container = PopupContainer::of(*p);
    EXPECT_DOUBLE_EQ(container->x(), 100);
    EXPECT_DOUBLE_EQ(container->y(), 100);
    EXPECT_DOUBLE_EQ(container->alpha(), 0.4);
    advance(400);
    EXPECT_DOUBLE_EQ(container->x(), 0);
    EXPECT_DOUBLE_EQ(container->alpha(), 1);
}

TEST_F(PopupManagerTest, ClosingDuringTheEntryAnimationSkipsOnOpened) {
    auto p = FakePopup::create();
    PopupManager::show(p, "p");
    // Too early for the entry animation to have ended, so onOpened() has not run yet.
    advance(100);
    p->answer({});
    // Long enough for an onOpened() left over from the entry to show up in the hooks if it had not
    // been dropped.
    advance(500);
    EXPECT_EQ(p->hooks, (std::vector<std::string>{"opening", "closing", "closed"}));
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// Damaged files make a popup that cannot be shown: its opener hears a cancel (never a "yes"),
// the handler hears why, nothing stays on screen and the queue moves on.
TEST_F(PopupManagerTest, APopupThatCannotBeBuiltClosesUnseenAsACancel) {
    struct Case {
        const char* name;
        const char* damaged;
        const char* lacksOnOpening;
        bool queued;
        // The hooks expected to have run by the end, empty when the popup is rejected before
        // opening.
        std::vector<std::string> hooks;
    };
    // In the first two cases damage() already reports a problem, so no hook runs. In the third the
    // exception comes out of onOpening(), so the popup is closed with its closing hooks.
    const Case cases[] = {
        {"shown", "mcX: no symbol", "", false, {}},
        {"queued", "mcX: no symbol", "", true, {}},
        {"found on opening", "", "mcX: no child 'btnYes'", true, {"opening", "closing", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Told : NullUnavailableViews {
            std::vector<std::string> lines;
            void popupUnavailable(const std::string& id, const std::string& why) override {
                lines.push_back(id + ": " + why);
            }
        };
        // Held here as well, so the recorded lines can be read through told after the handler is
        // installed.
        auto views = std::make_shared<Told>();
        UnavailableViews::install(views);
        const std::vector<std::string>& told = views->lines;
        results.calls.clear();
        auto broken = FakePopup::create();
        broken->damaged = c.damaged;
        broken->lacksOnOpening = c.lacksOnOpening;
        auto next = FakePopup::create();
        if (c.queued) {
            PopupManager::add(broken, "broken", results.as("x"));
            PopupManager::add(next, "next", results.as("n"));
        } else {
            PopupManager::show(broken, "broken", results.as("x"));
        }
        EXPECT_EQ(results.calls, std::vector<std::string>{"x[]"});
        // One of the two texts is empty in each case, so joining them gives the single reason,
        // such as "broken: mcX: no symbol". It must be reported exactly once.
        EXPECT_EQ(told,
                  std::vector<std::string>{"broken: " + std::string(c.damaged) + c.lacksOnOpening});
        auto* container = PopupContainer::of(*broken);
        // A popup rejected before opening may have no container at all, which also counts as
        // unseen.
        EXPECT_FALSE(container && (container->isOpened() || container->visible()));
        advance(300);
        EXPECT_FALSE(onLayer(broken));
        EXPECT_EQ(broken->hooks, c.hooks);
        // "next" is added only in the queued cases, so it must be open exactly when c.queued is
        // true.
        EXPECT_EQ(PopupManager::isOpened("next"), c.queued);
        if (!c.queued) {
            EXPECT_FALSE(PopupManager::dimmer() && PopupManager::dimmer()->visible());
        }
        PopupManager::closeAll();
        advance(300);
    }
    // The handler is global and would otherwise keep recording for later tests.
    UnavailableViews::reset();
}

}  // namespace
}  // namespace velto
