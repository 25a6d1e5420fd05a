/*
 * Exercises the worker layer's message queues, timers and thread. The timers read time through a
 * function the test supplies, so no real waiting is needed. The thread test joins the pieces: a
 * send to the inbox wakes the thread, whose step drains the inbox and answers through the outbox.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/worker/MessageChannel.h"
#include "platform/worker/WorkerThread.h"
#include "platform/worker/WorkerTimers.h"

namespace rt {
namespace {

TEST(MessageChannelTest, MessagesArriveInOrderAndGroupsStayWhole) {
    MessageChannel ch;
    int wakes = 0;
    ch.setWakeUp([&] { ++wakes; });
    ch.send("a");
    ch.sendAll({"VALUE", "k", "1"});
    // A group sent with sendAll wakes the receiver once, so two send calls give 2 wakes for 4
    // messages.
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(ch.size(), 4u);
    std::vector<std::string> got;
    while (auto m = ch.receive()) {
        got.push_back(*m);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "VALUE", "k", "1"}));
    EXPECT_FALSE(ch.messageAvailable());
}

TEST(WorkerTimersTest, IntervalsKeepRhythmAndTimeoutsFireOnce) {
    double now = 0;
    WorkerTimers t([&] { return now; });
    std::vector<std::string> fired;
    t.setInterval(100, [&] { fired.push_back("i"); });
    auto once = t.setTimeout(150, [&] { fired.push_back("t"); });
    now = 99;
    t.run();
    EXPECT_TRUE(fired.empty());
    now = 150;
    t.run();
    EXPECT_EQ(fired, (std::vector<std::string>{"i", "t"}));
    EXPECT_FALSE(t.active(once));
    // Late by several periods: one firing, then back on the 100 ms grid.
    now = 480;
    t.run();
    EXPECT_EQ(fired.size(), 3u);
    // Counting from the late run at 480 would give 580 instead.
    EXPECT_EQ(*t.nextDue(), 500);
    t.clearAll();
    EXPECT_FALSE(t.nextDue());
}

TEST(WorkerThreadTest, StepRunsOnTheSecondThreadWhenWoken) {
    MessageChannel inbox, outbox;
    WorkerThread thread(1000);
    inbox.setWakeUp([&] { thread.wakeUp(); });
    std::promise<std::thread::id> seen;
    bool set = false;
    ASSERT_TRUE(thread.start({}, [&] {
        while (auto m = inbox.receive()) {
            // The echo goes out before the promise is fulfilled, so it is already in the outbox
            // once the future is ready.
            outbox.send("echo " + *m);
            // A promise takes a value only once; a second set_value would throw on the worker
            // thread.
            if (!set) {
                set = true;
                seen.set_value(std::this_thread::get_id());
            }
        }
        return -1.0;
    }));
    auto future = seen.get_future();
    inbox.send("hi");
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
    thread.stop();
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(outbox.receive().value_or(""), "echo hi");
}

}  // namespace
}  // namespace rt
