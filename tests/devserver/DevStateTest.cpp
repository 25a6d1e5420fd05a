/*
 * Exercises DevState against a real store file: what a second instance on the same folders reads
 * back, how buddies and their requests interact, how long a recorded list may grow, and what
 * happens under concurrent payments. A restart is imitated by ending the scope of one instance and
 * constructing another from the same TempDataDir paths. The last test changes the stored schema
 * version between two such instances. Each test builds its own state, so none depends on the order
 * they run in.
 */
#include "DevState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ExperienceSteps.h"
#include "devserver/DevServerTestSupport.h"
#include "store/Schema.h"

using devserver::Database;
using devserver::DevState;
using rt::Value;

namespace {

TEST(DevStateTest, WhatThePlayersHoldOutlivesARestartAndTheTestControlsDoNot) {
    devtest::TempDataDir dir;
    {
        // The inner scope destroys this instance before the file is read and reopened below, so
        // the later checks see only what reached the store.
        DevState state(dir.data(), dir.databaseFile());
        state.addSession("KEY-A", 700001);
        state.setWallet(700001, {3, 40, 1});
        EXPECT_TRUE(state.spend(700001, "COIN", 15));
        state.addExperience(700001, 50);
        // addGame returns the record as it stood before the game it adds: the first call gives 0
        // games, the first win still gives 0 wins, and the second win gives 1. The stored totals
        // end at 3 games and 2 wins.
        EXPECT_EQ(state.addGame(700001, false).games, 0);
        EXPECT_EQ(state.addGame(700001, true).wins, 0);
        EXPECT_EQ(state.addGame(700001, true).wins, 1);
        state.markUnlocked(700001, "102");
        state.addPrivateGame("ABCD", "Rock");
        state.setCredits(7, std::nullopt);
        state.addAbuseReport(Value::object({{"gameId", 1}, {"suspectId", 2}}));
        state.addPrivateNotification(Value::object({{"userId", 700001}, {"nsid", "ABCD"}}));
        state.addExtractError(Value::object({{"extractId", "9001"}}));
        // The two pairs are added with 700001 once second and once first, and the higher id before
        // the lower. The list read back must still hold both, in ascending order.
        state.addBuddies(700003, 700001);
        state.addBuddies(700001, 700002);
        state.addBuddyRequest(700004, 700001);
        state.addUpload("report", {0, "ANR_0.zip", "700001", "application/zip", 12}, 32);
        // Each control from here on gets a value unlike the one expected after the restart, such
        // as 40 against 0 or 0.5 against -1, so one that was stored by mistake would show.
        state.setMaintenance(true);
        state.setSlowMs(40);
        state.setFailGetConfig(2);
        state.setGameScripted(true);
        state.setGameDebug(true);
        state.setBotSkill(0.5);
        state.setConfigOverride("NEWS", Value::object({{"on", true}}));
    }
    // The file holds no key a reader could log in with.
    std::ifstream file(dir.databaseFile(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without this check an empty or unopened file would pass the search for the key.
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.find("KEY-A"), std::string::npos);
    DevState state(dir.data(), dir.databaseFile());
    EXPECT_EQ(state.sessionUser("KEY-A"), 700001);
    DevState::Wallet w = state.wallet(700001);
    EXPECT_EQ(w.tokens, 3);
    // 40 coins less the 15 spent.
    EXPECT_EQ(w.coins, 25);
    EXPECT_EQ(w.masters, 1);
    EXPECT_EQ(state.experience(700001), devserver::ExperienceSteps::START + 50);
    EXPECT_EQ(state.gameRecord(700001).games, 3);
    EXPECT_EQ(state.gameRecord(700001).wins, 2);
    EXPECT_EQ(state.gameRecord(700002).games, 0) << "a player who never played";
    EXPECT_TRUE(state.isUnlocked(700001, "102"));
    ASSERT_TRUE(state.privateGame("ABCD"));
    EXPECT_EQ(state.privateGame("ABCD")->playlistLbl, "Rock");
    EXPECT_EQ(state.credits().tokens, 7);
    EXPECT_FALSE(state.credits().coins);
    EXPECT_EQ(state.credits().serial, 1);
    EXPECT_EQ(state.abuseReports().size(), 1u);
    EXPECT_EQ(state.privateNotifications().at(0)["nsid"].toString(), "ABCD");
    EXPECT_EQ(state.extractErrors().at(0)["extractId"].toString(), "9001");
    EXPECT_EQ(state.buddiesOf(700001), (std::vector<double>{700002, 700003}));
    EXPECT_TRUE(state.areBuddies(700002, 700001));
    EXPECT_TRUE(state.hasBuddyRequest(700004, 700001));
    EXPECT_FALSE(state.hasBuddyRequest(700001, 700004)) << "a request has its direction";
    ASSERT_EQ(state.uploads("report").size(), 1u);
    EXPECT_EQ(state.uploads("report")[0].summary, "ANR_0.zip");
    EXPECT_EQ(state.uploads("report")[0].bytes, 12u);
    EXPECT_TRUE(state.uploads("image").empty());
    // A run's test controls end with it.
    EXPECT_FALSE(state.maintenance());
    EXPECT_EQ(state.slowMs(), 0);
    EXPECT_FALSE(state.takeGetConfigFailure());
    EXPECT_FALSE(state.gameScripted());
    EXPECT_FALSE(state.gameDebug());
    // -1 is what botSkill gives when no skill has been set.
    EXPECT_EQ(state.botSkill(), -1);
    EXPECT_TRUE(state.configOverrides().empty());
}

// Friendship goes both ways, is made once, and accepting or ending it clears the requests
// between the two.
TEST(DevStateTest, BuddiesAndRequestsBetweenTwoUsers) {
    devtest::TempDataDir dir;
    DevState state(dir.data(), dir.databaseFile());
    state.addBuddyRequest(1, 2);
    state.addBuddyRequest(2, 1);
    state.addBuddyRequest(1, 3);
    // Clears the requests in both directions between 1 and 2, but must leave the one from 1 to 3.
    state.addBuddies(2, 1);
    state.addBuddies(1, 2);
    state.addBuddies(4, 4);
    EXPECT_EQ(state.buddiesOf(1), std::vector<double>{2});
    EXPECT_EQ(state.buddiesOf(2), std::vector<double>{1});
    EXPECT_TRUE(state.buddiesOf(4).empty()) << "nobody is their own buddy";
    EXPECT_FALSE(state.hasBuddyRequest(1, 2));
    EXPECT_FALSE(state.hasBuddyRequest(2, 1));
    EXPECT_TRUE(state.hasBuddyRequest(1, 3));
    // These two were never buddies, and the ids are reversed from the request, yet the pending
    // request must go.
    state.removeBuddies(3, 1);
    EXPECT_FALSE(state.hasBuddyRequest(1, 3));
    state.removeBuddies(2, 1);
    EXPECT_FALSE(state.areBuddies(1, 2));
    EXPECT_TRUE(state.buddiesOf(1).empty());
}

TEST(DevStateTest, ARecordedListKeepsItsNewestThousand) {
    DevState state({});
    for (int i = 0; i < 1005; ++i) {
        state.addAbuseReport(Value::object({{"gameId", i}}));
    }
    rt::Array kept = state.abuseReports();
    ASSERT_EQ(kept.size(), 1000u);
    // Of the ids 0 to 1004 the five oldest, 0 to 4, are dropped, and the rest stay oldest first.
    EXPECT_EQ(kept.front()["gameId"].toInt(), 5);
    EXPECT_EQ(kept.back()["gameId"].toInt(), 1004);
}

// The game server charges and pays out on its thread while the HTTP workers do on theirs.
TEST(DevStateTest, ConcurrentPaymentsNeverSpendMoreThanTheWalletHolds) {
    devtest::TempDataDir dir;
    DevState state(dir.data(), dir.databaseFile());
    // 8 threads of 20 tries make 160 attempts on 100 tokens, so exactly 60 must be refused.
    state.setWallet(700001, {100, 0, 0});
    std::atomic<int> paid = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                paid += state.spend(700001, "TOKEN", 1) ? 1 : 0;
                // Added whether or not the payment went through, so all 160 must arrive; a lost
                // update would leave the total short.
                state.addExperience(700001, 1);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(paid, 100);
    EXPECT_EQ(state.wallet(700001).tokens, 0);
    EXPECT_EQ(state.experience(700001), devserver::ExperienceSteps::START + 160);
}

TEST(DevStateTest, AStoreOfANewerServerIsRefusedNotRewritten) {
    devtest::TempDataDir dir;
    { DevState(dir.data(), dir.databaseFile()).setWallet(700001, {1, 2, 3}); }
    {
        Database db(dir.databaseFile());
        db.transaction([](Database& d) {
            d.execute("PRAGMA user_version = " + std::to_string(devserver::Schema::latest() + 1));
        });
    }
    EXPECT_THROW(DevState(dir.data(), dir.databaseFile()), std::runtime_error);
}

}  // namespace
