/*
 * Drives a timer by hand: a manual clock is set to a chosen moment, update walks the events due by
 * then, and the callbacks note their names in a list that is compared with the expected order. No
 * event fires unless update is called, even when the clock has passed its due time. The tests
 * cover repeating, pausing and moving events, changes made by callbacks in the middle of a walk,
 * events tied to an owner, and a random comparison with a sorted list.
 */
#include "utils/EventTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Lifetime.h"
#include "utils/Log.h"

namespace velto {
namespace {

constexpr double T0 = 1'000'000;

class EventTimerTest : public ::testing::Test {
  protected:
    // Moves the clock to T0 + ms and walks.
    void at(double ms) {
        clock_.set(T0 + ms);
        timer_.update();
    }
    EventTimer::Callback note(std::string what) {
        return [this, what] { calls_.push_back(what); };
    }
    using Calls = std::vector<std::string>;

    // Declared before the timer, so the manual clock is in force when the timer is built and until
    // after it is destroyed.
    rt::ScopedManualClock clock_{T0};
    EventTimer timer_;
    Calls calls_;
};

// Scheduled out of order on purpose: the order of firing comes from the due times, and a fired
// one-shot event leaves the timer.
TEST_F(EventTimerTest, DueEventsFireInOrderOfDueTime) {
    timer_.addEvent(T0 + 120, note("c"));
    timer_.addEvent(T0 + 100, note("a"));
    timer_.addEvent(T0 + 110, note("b"));
    at(99);
    EXPECT_TRUE(calls_.empty());
    at(130);
    EXPECT_EQ(calls_, (Calls{"a", "b", "c"}));
    EXPECT_EQ(timer_.numEvents(), 0u);
}

// The completion runs in the same update as the last repeat, right after it. The event is then
// gone, so its time left reads 0 and its id finds nothing.
TEST_F(EventTimerTest, IntervalWithRepeatCountCallsThenCompletes) {
    std::uint32_t id = timer_.addInterval(100, 3, note("f"), note("c"));
    struct Step {
        double at;
        Calls total;
    };
    const std::vector<Step> steps = {
        {99, {}},
        {100, {"f"}},
        {199, {"f"}},
        {200, {"f", "f"}},
        {300, {"f", "f", "f", "c"}},
        {1000, {"f", "f", "f", "c"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        at(s.at);
        EXPECT_EQ(calls_, s.total);
    }
    EXPECT_EQ(timer_.getEventTimeLeft(id), 0);
    EXPECT_EQ(timer_.getEventById(id), nullptr);
}

// The next due time is the previous one plus the interval, not the current time plus the interval,
// so late calls do not shift the later ones.
TEST_F(EventTimerTest, OverdueIntervalCatchesUpOncePerUpdateOnItsGrid) {
    int n = 0;
    std::uint32_t id = timer_.addInterval(100, 0, [&] { ++n; });
    at(100);
    EXPECT_EQ(n, 1);
    // A long frame: due at 200 ... 1100, but one call per update.
    at(1100);
    EXPECT_EQ(n, 2);
    // After the call for 200, nine are still owed, for 300 up to 1100, which brings the count from
    // 2 to 11. One more update adds nothing because the next is due at 1200.
    for (int i = 0; i < 9; ++i) {
        timer_.update();
    }
    EXPECT_EQ(n, 11);
    timer_.update();
    EXPECT_EQ(n, 11);
    EXPECT_DOUBLE_EQ(timer_.getEventById(id)->time(), T0 + 1200);
    at(1200);
    EXPECT_EQ(n, 12);
}

// A zero interval is due again at once, so without the limit of one call per update all three
// repeats would run in a single walk.
TEST_F(EventTimerTest, ZeroIntervalRepeatsOncePerUpdate) {
    struct Case {
        std::int32_t repeat;
        Calls afterOne;
        Calls afterAll;
    };
    const std::vector<Case> cases = {
        {1, {"f", "c"}, {"f", "c"}},
        {3, {"f"}, {"f", "f", "f", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeat);
        calls_.clear();
        timer_.addInterval(0, c.repeat, note("f"), note("c"));
        timer_.update();
        EXPECT_EQ(calls_, c.afterOne);
        for (int i = 0; i < 5; ++i) {
            timer_.update();
        }
        EXPECT_EQ(calls_, c.afterAll);
        EXPECT_EQ(timer_.numEvents(), 0u);
    }
}

TEST_F(EventTimerTest, ClearingByTagStopsAnEndlessIntervalFromItsOwnCallback) {
    // A tag is compared by address alone. The value of the variable plays no part.
    int tag = 0;
    int n = 0;
    timer_.addInterval(
        10, 0,
        [&] {
            if (++n == 2) {
                timer_.clearEvents(&tag);
            }
        },
        {}, &tag);
    for (double t = 10; t <= 100; t += 10) {
        at(t);
    }
    EXPECT_EQ(n, 2);
    EXPECT_EQ(timer_.numEvents(), 0u);
}

// Clearing with a null tag must not be read as clearing the untagged events: the one at 30 still
// fires, after other2, which was scheduled first for the same time.
TEST_F(EventTimerTest, ClearEventsCancelsEveryEventOfTheTagOnly) {
    int mine = 0;
    int other = 0;
    timer_.addEvent(T0 + 10, note("other1"), 0, 0, {}, &other);
    timer_.addEvent(T0 + 20, note("a"), 0, 0, {}, &mine);
    timer_.addEvent(T0 + 20, note("b"), 0, 0, {}, &mine);
    timer_.addInterval(20, 0, note("c"), {}, &mine);
    timer_.addEvent(T0 + 30, note("other2"), 0, 0, {}, &other);
    timer_.addEvent(T0 + 30, note("untagged"));
    timer_.clearEvents(&mine);
    timer_.clearEvents(nullptr);
    at(100);
    EXPECT_EQ(calls_, (Calls{"other1", "other2", "untagged"}));
}

// Paused at 60 with 40 ms left. Resuming at 5000 counts those 40 ms from the new time, so the
// event is due at 5040 and not yet at 5039.
TEST_F(EventTimerTest, PausedEventKeepsItsTimeLeft) {
    std::uint32_t id = timer_.addEventFromNow(100, note("f"));
    at(60);
    timer_.pauseEvent(id);
    EXPECT_TRUE(timer_.getEventById(id)->paused());
    at(5000);
    EXPECT_TRUE(calls_.empty());
    timer_.resumeEvent(id);
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(id), 40);
    at(5039);
    EXPECT_TRUE(calls_.empty());
    at(5040);
    EXPECT_EQ(calls_, Calls{"f"});
}

// resumeEvent sets the due time even when there was no pause. Here the ten seconds of waiting are
// lost and the event fires without the clock moving.
TEST_F(EventTimerTest, ResumingAnEventThatWasNeverPausedMakesItDueNow) {
    std::uint32_t id = timer_.addEventFromNow(10'000, note("f"));
    timer_.resumeEvent(id);
    timer_.update();
    EXPECT_EQ(calls_, Calls{"f"});
}

TEST_F(EventTimerTest, MoveAndDelayChangeTheDueTime) {
    std::uint32_t a = timer_.addEventFromNow(100, note("a"));
    std::uint32_t b = timer_.addEventFromNow(100, note("b"));
    std::uint32_t c = timer_.addEventFromNow(100, note("c"));
    // The three ways differ in what they count from: a is given the absolute time 300, b goes from
    // 100 to 200 relative to its old due time, and c is due 50 ms after the current time.
    timer_.moveEvent(a, T0 + 300);
    timer_.delayEvent(b, 100);
    timer_.moveEventFromNow(c, 50);
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(b), 200);
    at(60);
    EXPECT_EQ(calls_, Calls{"c"});
    at(250);
    EXPECT_EQ(calls_, (Calls{"c", "b"}));
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(a), 50);
    at(300);
    EXPECT_EQ(calls_, (Calls{"c", "b", "a"}));
}

TEST_F(EventTimerTest, CallbacksChangingTheScheduleDuringAWalk) {
    // Both ids are captured by reference because they are assigned only after the first callback
    // has been created.
    std::uint32_t victim = 0;
    std::uint32_t late = 0;
    timer_.addEvent(T0 + 10, [&] {
        calls_.push_back("first");
        timer_.clearEvent(victim);
        // Due now: fires in this walk.
        timer_.addEvent(T0 + 15, note("added"));
        // Not yet due: waits for the clock.
        timer_.addEventNextFrame(note("nextFrame"));
        // Brought forward past the walk's position: still looked at once.
        timer_.moveEvent(late, T0);
    });
    victim = timer_.addEvent(T0 + 20, note("victim"));
    late = timer_.addEvent(T0 + 500, note("late"));
    timer_.addEvent(T0 + 30, note("last"));
    at(50);
    // After first the walk goes on by due time: late now stands at T0, added at 15 and last at 30.
    EXPECT_EQ(calls_, (Calls{"first", "late", "added", "last"}));
    // The clock still reads 50, so the next-frame event stays silent. It needs a later time, not
    // just another update.
    timer_.update();
    EXPECT_EQ(calls_.size(), 4u);
    at(51);
    EXPECT_EQ(calls_.back(), "nextFrame");
}

TEST_F(EventTimerTest, ClearAllFromACallbackStopsTheWalk) {
    timer_.addEvent(T0 + 1, [&] {
        calls_.push_back("a");
        timer_.clearAllEvents();
    });
    timer_.addEvent(T0 + 2, note("b"));
    // The interval's first call is due at the same moment as a, so it too was waiting in this walk
    // when everything was cleared.
    timer_.addInterval(1, 0, note("c"));
    at(10);
    EXPECT_EQ(calls_, Calls{"a"});
    EXPECT_EQ(timer_.numEvents(), 0u);
}

TEST_F(EventTimerTest, CallbackMayPauseOrClearItsOwnInterval) {
    std::uint32_t id = 0;
    int n = 0;
    id = timer_.addInterval(10, 0, [&] {
        ++n;
        // The pause is made while the call is due, so no time is left to save. That is why
        // resuming at 100 makes the interval fire at 100 again instead of 10 ms later.
        timer_.pauseEvent(id);
    });
    at(10);
    at(100);
    EXPECT_EQ(n, 1);
    timer_.resumeEvent(id);
    at(100);
    EXPECT_EQ(n, 2);

    std::uint32_t once = 0;
    // Clearing the event in the first of five calls drops the other four and the completion with
    // them.
    once = timer_.addInterval(
        10, 5, [&] { timer_.clearEvent(once); }, note("complete"));
    at(200);
    EXPECT_EQ(timer_.getEventById(once), nullptr);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(EventTimerTest, TimerDestroyedByItsOwnCallbackEndsTheWalk) {
    auto owned = std::make_unique<EventTimer>();
    int n = 0;
    owned->addEvent(T0, [&] {
        ++n;
        // The timer is destroyed while its own update is still running, so after the callback
        // returns the walk must notice this before it touches the timer's members again. The
        // second event, due at the same time, is lost.
        owned.reset();
    });
    owned->addEvent(T0, [&] { ++n; });
    owned->update();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(owned, nullptr);
}

// A throwing callback ends that walk only: the error reaches the caller, the event moves on
// as if the call had returned, and later updates walk again (the next due events fire).
TEST_F(EventTimerTest, AThrowingCallbackLeavesTheTimerWalking) {
    std::uint32_t once = timer_.addEvent(T0 + 100, [] { throw std::runtime_error("once"); });
    std::uint32_t every = timer_.addInterval(100, 0, [this] {
        calls_.push_back("every");
        if (calls_.size() == 1) {
            throw std::runtime_error("every");
        }
    });
    std::uint32_t last = timer_.addInterval(100, 2, {}, [] { throw std::runtime_error("done"); });
    timer_.addEvent(T0 + 150, note("later"));

    // The clock is set directly here, without the helper, so that the expected throw surrounds
    // nothing but the update.
    clock_.set(T0 + 100);
    EXPECT_THROW(timer_.update(), std::runtime_error);
    EXPECT_EQ(timer_.getEventById(once), nullptr);
    EXPECT_TRUE(calls_.empty());
    // The walk stopped at the first throw; what is still due fires at the next updates.
    EXPECT_THROW(timer_.update(), std::runtime_error);
    EXPECT_EQ(calls_, Calls{"every"});
    EXPECT_NE(timer_.getEventById(every), nullptr);
    // This update makes the first of the two repeats of the last interval. Its callback is empty,
    // so nothing is noted, but the repeat is counted and its completion follows at 200.
    timer_.update();

    at(150);
    EXPECT_EQ(calls_, (Calls{"every", "later"}));
    clock_.set(T0 + 200);
    EXPECT_THROW(timer_.update(), std::runtime_error);
    // The throw may have cut the walk at 200 short, so a second update lets whatever is still due
    // at that time fire.
    timer_.update();
    EXPECT_EQ(calls_, (Calls{"every", "later", "every"}));
    // The completion that threw still ended its event.
    EXPECT_EQ(timer_.getEventById(last), nullptr);
    at(300);
    EXPECT_EQ(calls_, (Calls{"every", "later", "every", "every"}));
    EXPECT_EQ(timer_.numEvents(), 1u);
}

TEST_F(EventTimerTest, IdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(timer_.addEventFromNow(1, {}), 1u);
    EXPECT_EQ(timer_.addEventFromNow(1, {}), 2u);
    timer_.clearEvent(2);
    // A reset empties the timer but does not restart the count, so an id kept from before can
    // never hit a newer event.
    timer_.reset();
    EXPECT_EQ(timer_.addEventFromNow(1, {}), 3u);
    EXPECT_EQ(timer_.countID(), 3u);
}

TEST_F(EventTimerTest, UnknownIdsAreIgnored) {
    std::uint32_t id = timer_.addEventFromNow(10, note("f"));
    // 0 is never given out because ids start at 1, and 99 has not been reached yet. Both read as 0
    // ms left, just like an event that has already fired.
    for (std::uint32_t bad : {0u, 99u}) {
        timer_.moveEvent(bad, T0);
        timer_.delayEvent(bad, 5);
        timer_.pauseEvent(bad);
        timer_.resumeEvent(bad);
        timer_.clearEvent(bad);
        timer_.logEvent(bad);
        EXPECT_EQ(timer_.getEventTimeLeft(bad), 0);
    }
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(id), 10);
    at(20);
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(id), 0);
    EXPECT_EQ(calls_, Calls{"f"});
}

TEST_F(EventTimerTest, ClearedEventStepsDoNothing) {
    std::uint32_t id = timer_.addEventFromNow(10, note("f"));
    // The shared pointer keeps the event alive after it has left the timer, so code that still
    // holds it can call its methods, and they must not put it back on the schedule.
    std::shared_ptr<TimeEvent> e = timer_.getEventById(id);
    e->clear();
    EXPECT_EQ(e->timer(), nullptr);
    e->resume();
    e->move(T0);
    e->clear();
    at(100);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(timer_.numEvents(), 0u);
}

// NaN compares false with every number, so kept as a due time it could upset the order of the
// others. It counts as due at once, and a and b keep their places.
TEST_F(EventTimerTest, NotANumberDueTimeFiresAtTheNextUpdate) {
    timer_.addEvent(T0 + 5, note("a"));
    timer_.addEvent(std::numeric_limits<double>::quiet_NaN(), note("nan"));
    timer_.addEvent(T0 + 6, note("b"));
    timer_.update();
    EXPECT_EQ(calls_, Calls{"nan"});
    at(10);
    EXPECT_EQ(calls_, (Calls{"nan", "a", "b"}));
}

TEST_F(EventTimerTest, OverdueTimeLeftIsNegativeAndToStringNamesTheEvent) {
    std::uint32_t id = timer_.addEvent(T0 - 25, {});
    EXPECT_DOUBLE_EQ(timer_.getEventTimeLeft(id), -25);
    // Searching backwards from position 0 can match nowhere but at the start, which makes this a
    // test for the prefix.
    EXPECT_EQ(timer_.getEventById(id)->toString().rfind("[TimeEvent id=1 ", 0), 0u);
}

TEST_F(EventTimerTest, LoggedEventsReportTheirSteps) {
    Log::reset();
    std::vector<std::string> lines;
    // The handler refers to a local list, so it must not be called once the test has ended.
    Log::added().add([&](const Log& r) { lines.push_back(r.message()); });
    std::uint32_t id = timer_.addEventFromNow(100, {});
    // This event is never logged, so its steps are missing below, although the schedule listing
    // counts it as one of the two.
    timer_.addEventFromNow(200, {});
    timer_.logEvent(id);
    timer_.pauseEvent(id);
    timer_.resumeEvent(id);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[TimeEvent::startLog] start logging event, 1",
                         "[TimeEvent::startLog] event will be called in 100ms, 1",
                         "[TimeEvent::pause], 1, 100", "[TimeEvent::resume], 1, 100"}));
    lines.clear();
    timer_.setDebug(true);
    at(150);
    std::string dashes(48, '-');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[EventTimer::update] 2 event(s) scheduled : \n" + dashes + "\n" +
                                 "[TimeEvent id=1 ",
                             0),
              0u);
    // The last 49 characters are a line break and the 48 dashes that close the listing.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 49), "\n" + dashes);
    EXPECT_EQ(lines[1], "[TimeEvent::call], 1");
    EXPECT_EQ(lines[2], "[TimeEvent::clear], 1");
    Log::reset();
}

// Each override calls the base first and counts afterwards, so a count shows that the base work
// has returned.
class CountingTimer : public EventTimer {
  public:
    void update() override {
        EventTimer::update();
        ++updates;
    }
    void reset() override {
        EventTimer::reset();
        ++resets;
    }
    int updates = 0;
    int resets = 0;
};

TEST_F(EventTimerTest, SubclassExtendsUpdateAndReset) {
    CountingTimer t;
    int n = 0;
    t.addEventFromNow(0, [&] { ++n; });
    t.update();
    t.reset();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t.updates, 1);
    EXPECT_EQ(t.resets, 1);
}

// Owned events end with their owner, one-shot, repeating or next-frame, without their calls; an
// owner ended by one of its own callbacks stops its siblings due in the same walk; an owner
// that outlives the timer touches nothing when it ends.
TEST_F(EventTimerTest, OwnedEventsEndWithTheirOwner) {
    {
        rt::Lifetime owner;
        timer_.addEventFromNow(100, note("once"), owner);
        timer_.addInterval(50, 0, note("tick"), {}, owner);
        // Scheduled last but due as soon as the clock moves on, so it fires before the tick at 50.
        timer_.addEventNextFrame(note("next"), owner);
        timer_.addEventFromNow(100, note("other"));
        at(60);
        EXPECT_EQ(calls_, (Calls{"next", "tick"}));
        owner.end();
        EXPECT_EQ(timer_.numEvents(), 1u);
        at(500);
        EXPECT_EQ(calls_, (Calls{"next", "tick", "other"}));

        // The owner was ended above and is used again here: ending it clears the events it holds
        // at that moment and does not stop it from taking new ones.
        timer_.addEventFromNow(
            10,
            [&] {
                calls_.push_back("first");
                owner.end();
            },
            owner);
        timer_.addEventFromNow(10, note("sibling"), owner);
        timer_.addEventFromNow(1000, note("held"), owner);
        at(520);
        EXPECT_EQ(calls_, (Calls{"next", "tick", "other", "first"}));
        // Due at 530 but never reached: the owner is destroyed at the end of this block, before
        // the clock moves on.
        timer_.addEventFromNow(10, note("after"), owner);
    }
    at(2000);
    EXPECT_EQ(calls_, (Calls{"next", "tick", "other", "first"}))
        << "the owner's destruction cleared what it still held";
    EXPECT_EQ(timer_.numEvents(), 0u);

    rt::Lifetime late;
    {
        // The reverse order of destruction: the timer goes first, and ending the owner afterwards
        // must not reach back into it.
        EventTimer gone;
        gone.addEventFromNow(10, note("gone"), late);
    }
    late.end();
}

// Random adds, moves and clears fire exactly as a list sorted by due time (ties in the order of
// scheduling) would, whatever the heap's shape.
TEST_F(EventTimerTest, ManyEventsFireInDueOrderThroughMovesAndClears) {
    // The model the timer is compared with. The sequence number decides between equal due times
    // and stands for the order of scheduling.
    struct Ref {
        double time;
        std::uint64_t seq;
        std::uint32_t id;
    };
    std::vector<Ref> pending;
    std::vector<std::uint32_t> fired;
    std::uint64_t seq = 0;
    std::uint32_t seed = 12345;
    // A fixed seed makes every run the same, so a failing round can be repeated. The low bits of
    // such a generator repeat quickly, which is why they are shifted out before the remainder is
    // taken.
    auto rnd = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 20; ++round) {
        double now = clock_.now();
        for (int i = 0; i < 200; ++i) {
            double due = now + 1 + rnd(400);
            // The id is known only after addEvent returns, so the callback shares a small box that
            // is filled in afterwards.
            auto self = std::make_shared<std::uint32_t>(0);
            *self = timer_.addEvent(due, [&fired, self] { fired.push_back(*self); });
            pending.push_back({due, ++seq, *self});
        }
        for (int i = 0; i < 50; ++i) {
            // A round adds 200 events and clears at most 50, so the list is never empty here and
            // the remainder never divides by zero.
            std::size_t k = rnd(static_cast<std::uint32_t>(pending.size()));
            if (rnd(2) == 0) {
                timer_.clearEvent(pending[k].id);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                double due = now + 1 + rnd(400);
                timer_.moveEvent(pending[k].id, due);
                pending[k].time = due;
                // A moved event takes a new sequence number and so falls in behind those already
                // due at the same time.
                pending[k].seq = ++seq;
            }
        }
        std::sort(pending.begin(), pending.end(), [](const Ref& a, const Ref& b) {
            return a.time < b.time || (a.time == b.time && a.seq < b.seq);
        });
        // Due times lie 1 to 400 ms ahead, so the later ones stay pending and mix with the events
        // of the next rounds.
        double until = now + 200;
        std::vector<std::uint32_t> expected;
        while (!pending.empty() && pending.front().time <= until) {
            expected.push_back(pending.front().id);
            pending.erase(pending.begin());
        }
        fired.clear();
        clock_.set(until);
        timer_.update();
        ASSERT_EQ(fired, expected) << "round " << round;
        ASSERT_EQ(timer_.numEvents(), pending.size());
    }
}

}  // namespace
}  // namespace velto
