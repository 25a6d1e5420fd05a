#include "platform/core/Lifetime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"

namespace {

// Listeners held by a lifetime leave their signal when it ends or goes, and only then; a
// once-listener that has run is no longer counted.
TEST(LifetimeTest, ListenersLeaveTheirSignalWithTheOwner) {
    rt::Signal<int> signal;
    std::vector<std::string> seen;
    {
        rt::Lifetime owner;
        signal.add([&](int v) { seen.push_back("a" + std::to_string(v)); }, owner);
        signal.addOnce([&](int v) { seen.push_back("once" + std::to_string(v)); }, owner);
        signal.add([&](int v) { seen.push_back("free" + std::to_string(v)); });
        signal.dispatch(1);
        EXPECT_EQ(owner.size(), 1u);
        owner.end();
        signal.dispatch(2);
        signal.add([&](int v) { seen.push_back("b" + std::to_string(v)); }, owner);
        signal.dispatch(3);
    }
    signal.dispatch(4);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a1", "once1", "free1", "free2", "free3", "b3", "free4"}));
    EXPECT_EQ(signal.numListeners(), 1u);
}

// A listener that ends its own owner during a dispatch stops the owner's later listeners of the
// same dispatch; an owner whose signal went first ends without touching it.
TEST(LifetimeTest, EndingDuringADispatchAndAfterTheSource) {
    rt::Lifetime owner;
    std::vector<int> seen;
    {
        rt::Signal<> signal;
        signal.add(
            [&] {
                seen.push_back(1);
                owner.end();
            },
            owner);
        signal.add([&] { seen.push_back(2); }, owner);
        signal.dispatch();
        signal.dispatch();
        signal.add([&] { seen.push_back(3); }, owner);
    }
    owner.end();
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

// An object that registers all its life holds only what still runs.
TEST(LifetimeTest, WhatEndedByItselfIsDropped) {
    rt::Lifetime owner;
    rt::Signal<> signal;
    for (int i = 0; i < 10000; ++i) {
        signal.addOnce([] {}, owner);
        signal.dispatch();
    }
    EXPECT_EQ(owner.size(), 0u);
    EXPECT_EQ(signal.numListeners(), 0u);
}

}  // namespace
