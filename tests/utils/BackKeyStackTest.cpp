/*
 * Checks the stack of handlers for the back key: call() takes off the newest handler and runs it,
 * and its result tells whether the key was used up. The stack and the soft keyboard mark are
 * static, so the fixture clears both before and after each test.
 */
#include "utils/BackKeyStack.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/keyboard/KeyboardManager.h"

namespace velto {
namespace {

class BackKeyStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BackKeyStack::clear();
        KeyboardManager::setSoftIsOpened(false);
    }
    void TearDown() override {
        BackKeyStack::clear();
        KeyboardManager::setSoftIsOpened(false);
    }
};

TEST_F(BackKeyStackTest, UniqueHandlerMovesToTheTopAndRepeatedOneStandsTwice) {
    std::vector<std::string> calls;
    int tag = 0;
    BackKeyStack::add([&](const rt::Value&) { calls.push_back("a"); }, true, "a", &tag);
    BackKeyStack::add([&](const rt::Value&) { calls.push_back("b"); }, true, "b");
    // A unique add drops the earlier entry with that id: [a, b] becomes [b, a], now running "a2".
    BackKeyStack::add([&](const rt::Value&) { calls.push_back("a2"); }, true, "a", &tag);
    EXPECT_EQ(BackKeyStack::ids(), (std::vector<std::string>{"b", "a"}));

    // Added as not unique, so the older "b" stays below; two calls then run b2 and a2 and leave
    // that one.
    BackKeyStack::add([&](const rt::Value&) { calls.push_back("b2"); }, false, "b");
    EXPECT_EQ(BackKeyStack::ids(), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(BackKeyStack::call());
    EXPECT_TRUE(BackKeyStack::call());
    EXPECT_EQ(calls, (std::vector<std::string>{"b2", "a2"}));
    EXPECT_EQ(BackKeyStack::size(), 1u);
}

TEST_F(BackKeyStackTest, SoftKeyboardMarkOnlyClearsTheMark) {
    int called = 0;
    KeyboardManager::setSoftIsOpened(true);
    BackKeyStack::add([&](const rt::Value&) { ++called; }, true, "popup");
    // The first press is used up by the open keyboard, so the popup's handler stays for the
    // second.
    EXPECT_TRUE(BackKeyStack::call());
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(KeyboardManager::softIsOpened());
    EXPECT_EQ(BackKeyStack::size(), 1u);
    EXPECT_TRUE(BackKeyStack::call());
    EXPECT_EQ(called, 1);
}

TEST_F(BackKeyStackTest, AThrowingHandlerGoesBackOnTopWithoutItsId) {
    BackKeyStack::add([](const rt::Value&) {}, true, "below");
    BackKeyStack::add([](const rt::Value&) { throw std::runtime_error("boom"); }, true, "top");
    // The exception must not escape from call(), or the test would fail here.
    BackKeyStack::call();
    EXPECT_EQ(BackKeyStack::ids(), (std::vector<std::string>{"below", ""}));
}

TEST_F(BackKeyStackTest, RemoveByHandleTagAndId) {
    int tag = 0;
    auto h = BackKeyStack::add([](const rt::Value&) {}, true, "x");
    BackKeyStack::add([](const rt::Value&) {}, true, "y", &tag);
    BackKeyStack::add([](const rt::Value&) {}, true, "z");
    BackKeyStack::remove(h);
    // The address given to add as a tag finds its entry again.
    BackKeyStack::remove(&tag);
    EXPECT_EQ(BackKeyStack::ids(), (std::vector<std::string>{"z"}));
    BackKeyStack::removeById("z");
    EXPECT_EQ(BackKeyStack::size(), 0u);
}

TEST_F(BackKeyStackTest, AnEmptyStackLeavesTheBackActionToTheShell) {
    EXPECT_FALSE(BackKeyStack::call());
}

}  // namespace
}  // namespace velto
