/*
 * Exercises rt::Signal with listeners that record their calls: one-shot and handle removal,
 * changes made while a dispatch runs, removal by owner tag or by scope, and a signal destroyed
 * from inside its own listener.
 */
#include "platform/core/Signal.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(SignalTest, AddOnceRunsOnceAndRemoveByHandle) {
    rt::Signal<int> s;
    std::vector<int> seen;
    auto c = s.add([&](int v) { seen.push_back(v); });
    s.addOnce([&](int v) { seen.push_back(v * 10); });
    s.dispatch(1);
    s.dispatch(2);
    c.disconnect();
    s.dispatch(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(s.numListeners(), 0u);
}

TEST(SignalTest, ChangesDuringDispatch) {
    rt::Signal<> s;
    std::vector<int> seen;
    rt::Connection second;
    s.add([&] {
        seen.push_back(1);
        second.disconnect();                // removed before its turn: not called
        s.add([&] { seen.push_back(3); });  // added: waits for the next dispatch
    });
    second = s.add([&] { seen.push_back(2); });
    s.dispatch();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    seen.clear();
    s.dispatch();
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

TEST(SignalTest, OwnerTagsAndScopedConnections) {
    rt::Signal<> s;
    int a = 0, b = 0;
    int ownerA, ownerB;
    s.add([&] { ++a; }, &ownerA);
    s.add([&] { ++a; }, &ownerA);
    s.add([&] { ++b; }, &ownerB);
    s.removeAll(&ownerA);
    {
        rt::ScopedConnection scoped = s.add([&] { ++b; });
        s.dispatch();
    }
    s.dispatch();
    EXPECT_EQ(a, 0);
    // The first dispatch runs the ownerB listener and the scoped one, the second runs the ownerB
    // listener alone, which makes 3.
    EXPECT_EQ(b, 3);
}

TEST(SignalTest, SignalDestroyedByItsOwnListener) {
    auto s = std::make_unique<rt::Signal<>>();
    int calls = 0;
    s->add([&] {
        ++calls;
        s.reset();
    });
    s->add([&] { ++calls; });
    s->dispatch();
    // The dispatch under way still reaches the second listener after the first has destroyed the
    // signal, so the list it walks must outlive the signal.
    EXPECT_EQ(calls, 2);
}
