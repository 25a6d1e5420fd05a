/*
 * Drives FriendsManager through its static interface against a fake HTTP service and a test clock.
 * A test starts a call, runs a frame so that it goes out, then hands it a reply or a fault and
 * reads back the friends, the load state or the callbacks. The manager's state is shared by the
 * calls within a test, so their order matters: a proposal changes the next one, and a reset cuts
 * off whatever was under way.
 */
#include "classes/social/FriendsManager.h"

#include <gtest/gtest.h>

#include "classes/PlayerWorld.h"

namespace velto::test {
namespace {

rt::Value entry(std::initializer_list<std::pair<std::string, rt::Value>> e) {
    return rt::Value::object(e);
}

class FriendsManagerTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        loggedIn();
    }
    // The frame between the two steps lets the request go out, so that there is a pending
    // getFriends call for the reply to answer.
    void load(const rt::Value& reply) {
        FriendsManager::loadFriendsFromAMF();
        frame();
        http.reply("getFriends", reply);
    }
};

// Ann is listed as registered with the number 12 and as a buddy with the string "12". Both forms
// give the same id, the buddy entry wins, and so only 13 is left among the registered friends.
TEST_F(FriendsManagerTest, BuddiesWinOverJoinedFriendsWithTheSameId) {
    load(rt::Value::object(
        {{"registered",
          rt::Value::array({entry({{"userId", 12}, {"fuid", "f12"}, {"pseudo", "Ann"}}),
                            entry({{"userId", 13}, {"fuid", "f13"}})})},
         {"unregistered", rt::Value::array({entry({{"fuid", "f20"}, {"firstName", "Bob"}})})},
         {"buddies", rt::Value::array({entry({{"userId", "12"}, {"fuid", "f12"}})})}}));
    EXPECT_EQ(FriendsManager::state(), FriendsManager::STATE_DONE);
    ASSERT_NE(FriendsManager::getFriendByUserId(12), nullptr);
    EXPECT_TRUE(FriendsManager::getFriendByUserId(12)->isBuddy);
    EXPECT_EQ(FriendsManager::getFriendByFUId("f12"), FriendsManager::getFriendByUserId(12));
    EXPECT_EQ(FriendsManager::getNbBuddies(), 1);
    auto registered = FriendsManager::getRegisteredFriends();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0]->userId, 13);
    EXPECT_TRUE(FriendsManager::isFriend(12));
    // The 20 occurs only inside Bob's fuid "f20". He has no userId, so a lookup by user id must
    // not find him.
    EXPECT_FALSE(FriendsManager::isFriend(20));
    // The result keeps one slot per requested id, in the order asked, with null for the unknown
    // 99. Callers can match it to their list by index but must check each slot.
    auto byIds = FriendsManager::getFriendsByUserId({13, 99, 12});
    ASSERT_EQ(byIds.size(), 3u);
    EXPECT_EQ(byIds[1], nullptr);
    // Removal has to clear the lookup by fuid as well as the one by user id. Removing the unknown
    // 99 changes nothing.
    FriendsManager::removeFriendById(12);
    EXPECT_EQ(FriendsManager::getFriendByFUId("f12"), nullptr);
    FriendsManager::removeFriendById(99);
    EXPECT_EQ(FriendsManager::getRegisteredFriends().size(), 1u);
}

TEST_F(FriendsManagerTest, InvitationCooldownsByKind) {
    // 60 minutes for an unregistered friend, 120 for a registered one.
    struct Case {
        const char* name;
        rt::Value entry;
        double later;
        bool canNow;
        bool canLater;
    };
    // The entry gives lastInvite as an age in seconds, while the clock advances in milliseconds.
    // An unregistered friend at exactly 3600 s must still wait, and 1 ms more frees it. A
    // registered one at 3600 s needs 3600001 ms more to pass 7200 s, and at 7201 s is free at
    // once. A lastInvite of 0 counts as never invited.
    const Case cases[] = {
        {"never invited", entry({{"fuid", "a"}}), 0, true, true},
        {"lastInvite 0", entry({{"fuid", "b"}, {"lastInvite", 0}}), 0, true, true},
        {"an hour ago, unregistered", entry({{"fuid", "c"}, {"lastInvite", 3600}}), 1, false, true},
        {"an hour ago, registered", entry({{"fuid", "d"}, {"userId", 5}, {"lastInvite", 3600}}),
         3600000 + 1, false, true},
        {"two hours ago, registered", entry({{"fuid", "e"}, {"userId", 6}, {"lastInvite", 7201}}),
         0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on from case to case, so each friend is built just before its checks and
        // its age counts from that moment.
        Friend f = Friend::fromEntry(c.entry);
        EXPECT_EQ(f.canBeInvited(), c.canNow);
        clock.advance(c.later);
        EXPECT_EQ(f.canBeInvited(), c.canLater);
        f.handleInvite();
        EXPECT_FALSE(f.canBeInvited());
    }
}

TEST_F(FriendsManagerTest, ProposalsRotateThroughTheCandidates) {
    load(rt::Value::object(
        {{"unregistered", rt::Value::array({entry({{"fuid", "x"}}), entry({{"fuid", "y"}}),
                                            entry({{"fuid", "old"}, {"lastInvite", 99999}}),
                                            entry({{"fuid", "recent"}, {"lastInvite", 10}})})},
         {"registered", rt::Value::array({entry({{"fuid", "joined"}, {"userId", 3}})})}}));
    auto first = FriendsManager::getFriendToInvite();
    auto second = FriendsManager::getFriendToInvite();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first->fuid, *second->fuid);
    // Never invited come before the oldest invitation; "recent" is cooling down.
    EXPECT_EQ(*FriendsManager::getFriendToInvite()->fuid, "old");
    // "x" is excluded by the argument, "recent" by its cooldown of 3600 s, and "joined" is already
    // registered, which leaves "y" and "old". The 0 does not cut the list short.
    auto all = FriendsManager::getFriendsToInvite(0, {"x"});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->w, 2);
    // An earlier proposal does not use a friend up: with the other two excluded, "x" comes round
    // again.
    EXPECT_EQ(*FriendsManager::getFriendToInvite({"y", "old"})->fuid, "x");
}

// The origin is upper-cased to find its own key, and FB_MAX_INVITE caps the result: 50 becomes 30.
// An explicit 0 for the hud is kept and does not fall back to the default, while "news" has no key
// and gets 10. Without any configuration the limit is 0.
TEST_F(FriendsManagerTest, InviteLimitsPerOrigin) {
    EXPECT_EQ(FriendsManager::getMaxInvites("tournamentComplete"), 0);
    Config::setValue("FB_MAX_INVITE", 30);
    Config::setValue("FB_NB_INVITE_DEFAULT", 10);
    Config::setValue("FB_NB_INVITE_TOURNAMENTCOMPLETE", 50);
    Config::setValue("FB_NB_INVITE_HUD", 0);
    EXPECT_EQ(FriendsManager::getMaxInvites(), 30);
    EXPECT_EQ(FriendsManager::getMaxInvites("tournamentComplete"), 30);
    EXPECT_EQ(FriendsManager::getMaxInvites("hud"), 0);
    EXPECT_EQ(FriendsManager::getMaxInvites("news"), 10);
}

TEST_F(FriendsManagerTest, LoadEndsForWaitersEvenWhenItFails) {
    std::vector<int> order;
    FriendsManager::onFriendsLoaded([&] { order.push_back(1); });
    FriendsManager::loadFriendsFromAMF();
    FriendsManager::onFriendsLoaded([&] { order.push_back(2); });
    frame();
    // Only one load until a reset.
    FriendsManager::loadFriendsFromAMF();
    frame();
    EXPECT_EQ(http.countCalls("getFriends"), 1);
    // A fault is followed by another attempt, and the 2000 ms let it go out. The third fault ends
    // the load, and both waiters run in the order they were added, whether they came before or
    // after its start.
    for (int i = 0; i < 3; ++i) {
        http.fault("getFriends", "DOWN");
        advance(2000);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Once the load has ended, even by failing, a new waiter runs at once.
    FriendsManager::onFriendsLoaded([&] { order.push_back(3); });
    EXPECT_EQ(order.back(), 3);
    FriendsManager::reset();
    FriendsManager::onFriendsLoaded([&] { order.push_back(4); });
    // This reset drops waiter 4, so the later successful load leaves 3 as the last entry.
    FriendsManager::reset();
    FriendsManager::loadFriendsFromAMF();
    frame();
    http.reply("getFriends", rt::Value::object());
    EXPECT_EQ(order.back(), 3);
}

// The reset happens while the request is pending. Its late reply must neither add the buddy nor
// move the state on from STATE_INIT.
TEST_F(FriendsManagerTest, AReplyFromBeforeAResetIsIgnored) {
    FriendsManager::loadFriendsFromAMF();
    frame();
    FriendsManager::reset();
    http.reply("getFriends",
               rt::Value::object({{"buddies", rt::Value::array({entry({{"userId", 8}})})}}));
    EXPECT_EQ(FriendsManager::getNbBuddies(), 0);
    EXPECT_EQ(FriendsManager::state(), FriendsManager::STATE_INIT);
}

TEST_F(FriendsManagerTest, PairScoresSumBothColumns) {
    load(rt::Value::object(
        {{"buddies", rt::Value::array({entry({{"userId", 12}}), entry({{"userId", 14}})})}}));
    int updates = 0;
    FriendsManager::scoresUpdated().add([&] { ++updates; });
    FriendsManager::updateScores();
    FriendsManager::updateScores();
    frame();
    EXPECT_EQ(http.countCalls("getBuddiesPairStats"), 1);
    EXPECT_EQ(rt::Value(http.call("getBuddiesPairStats").args).toJson(), "[4242,[12,14]]");
    // A row is a user id and four numbers, summed crosswise: for 12, 2 + 3 = 5 and 1 + 0 = 1 give
    // "5 - 1". The row for 99 matches no buddy and is passed over, and buddy 14 has no row and
    // gets "0 - 0".
    http.reply("getBuddiesPairStats", "[[12,2,1,3,0],[99,1,1,1,1]]");
    EXPECT_EQ(FriendsManager::getFriendByUserId(12)->scores, "5 - 1");
    EXPECT_EQ(FriendsManager::getFriendByUserId(14)->scores, "0 - 0");
    EXPECT_EQ(FriendsManager::scoresState, 2);
    EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace velto::test
