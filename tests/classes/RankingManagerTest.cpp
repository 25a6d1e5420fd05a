/*
 * Checks how rankings are fetched, stored and announced, against a faked HTTP server and a manual
 * clock. fetch() starts a load, runs a frame so that the request goes out, and answers it with a
 * reply built by ranking(). The tests then read the stored record, the rank differences, the
 * reload timer or the reward popup. The random source is pinned in SetUp, so every expected delay
 * is an exact number. The dispatched counter follows the update event across the calls of one
 * test.
 */
#include "classes/RankingManager.h"

#include <gtest/gtest.h>

#include "classes/PlayerWorld.h"
#include "support/RecordingPage.h"

namespace velto::test {
namespace {

// The two next-update arguments are in seconds from now, as the server sends them; 0 means that no
// update is announced.
rt::Value ranking(double globalRank, double globalNext, double weekRank, double weekNext,
                  rt::Value rewards = {}) {
    rt::Value week = rt::Value::object({{"myRank", weekRank},
                                        {"nextUpdate", weekNext},
                                        {"ranking", rt::Value::array()},
                                        {"lastRanking", rt::Value::array()}});
    // Without rewards the key is left out altogether instead of being sent as undefined.
    if (!rewards.isUndefined()) {
        week.set("rewards", rewards);
    }
    return rt::Value::object({{"global", rt::Value::object({{"myRank", globalRank},
                                                            {"nextUpdate", globalNext},
                                                            {"ranking", rt::Value::array()}})},
                              {"week", week}});
}

class RankingManagerTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        loggedIn();
        // Delay 40000 + 0.5 * 250000.
        RankingManager::setRandom([] { return 0.5; });
        RankingManager::onRankingUpdated().add([this] { ++dispatched; });
    }
    // One loadRanking answered by the server with `reply`.
    void fetch(const rt::Value& reply) {
        // The request is looked for only after a frame. If it is absent, the ASSERT leaves this
        // helper before replying, but the calling test goes on.
        RankingManager::loadRanking();
        frame();
        ASSERT_TRUE(http.hasCall("getGeneralRanking"));
        EXPECT_EQ(rt::Value(http.call("getGeneralRanking").args).toJson(), "[4242]");
        http.reply("getGeneralRanking", reply);
    }
    // 40000 + 0.5 * 250000 = 165000 ms, added to the announced time before a record counts as
    // expired.
    static constexpr double DELAY = 165000;
    int dispatched = 0;
};

TEST_F(RankingManagerTest, FreshStoredRecordAnswersWithoutARequest) {
    fetch(ranking(100, 3600, 10, 600));
    EXPECT_EQ(LocalStorage::getUserOption("randomTimeDelay").toNumber(), DELAY);
    EXPECT_EQ(dispatched, 1);
    int called = 0;
    RankingManager::loadRanking([&] { ++called; });
    frame();
    EXPECT_FALSE(http.hasCall("getGeneralRanking"));
    EXPECT_EQ(called, 1);
    // An answer from storage raises the update event too, so listeners need not know where the
    // data came from.
    EXPECT_EQ(dispatched, 2);
    // The stored record holds the absolute times.
    EXPECT_EQ(LocalStorage::getUserOption("rankingData")["week"]["nextUpdate"].toNumber(),
              clock.now() - 10 + 600000);
}

TEST_F(RankingManagerTest, EitherRankingExpiresTheRecordOnTheWallClock) {
    struct Case {
        const char* name;
        double globalNext;
        double weekNext;
        double wait;  // ms after the reply
        bool refetch;
    };
    // With 100 s announced, the record expires at 100000 + 165000 = 265000 ms, and the wait of
    // 265020 is just past it. A 0 is ignored, not taken as already expired: two zeros keep the
    // record even after 10000 s.
    const Case cases[] = {
        {"general passed", 100, 3600, 100000 + DELAY + 20, true},
        {"weekly passed", 3600, 100, 100000 + DELAY + 20, true},
        {"both still fresh", 3600, 3600, 100000 + DELAY + 20, false},
        {"neither announced", 0, 0, 10000000, false},
        {"one announced", 0, 100, 100000 + DELAY + 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a record still fresh from the previous case would answer and fetch() would
        // find no request.
        LocalStorage::deleteUserOption("rankingData");
        fetch(ranking(100, c.globalNext, 10, c.weekNext));
        // The wall clock moves without frames: the scheduled reload stays out of this.
        clock.advance(c.wait);
        RankingManager::loadRanking();
        frame();
        EXPECT_EQ(http.hasCall("getGeneralRanking"), c.refetch);
        if (c.refetch) {
            // The open request has to be answered, or the next case would join it instead of
            // sending its own.
            http.reply("getGeneralRanking", ranking(100, 0, 10, 0));
        }
    }
}

TEST_F(RankingManagerTest, TimedReloadOnlyWhenBothRankingsAnnounceOne) {
    fetch(ranking(100, 0, 10, 600));
    EXPECT_EQ(RankingManager::reloadId(), 0u);
    RankingManager::forceLoadRanking();
    frame();
    // The sooner of the two times counts: 60000 + 165000 = 225000 ms. The steps below stop 20 ms
    // before that and 20 ms after it.
    http.reply("getGeneralRanking", ranking(100, 60, 10, 600));
    ASSERT_NE(RankingManager::reloadId(), 0u);
    advance(60000 + DELAY - 20);
    EXPECT_FALSE(http.hasCall("getGeneralRanking"));
    advance(40);
    EXPECT_TRUE(http.hasCall("getGeneralRanking"));
}

TEST_F(RankingManagerTest, RankDifferenceBetweenTwoFetches) {
    // A first fetch has no earlier rank to compare with, so both differences are 0.
    fetch(ranking(120, 0, 10, 0));
    EXPECT_EQ(RankingManager::rankingData()["global"]["rankDiff"].toNumber(), 0);
    EXPECT_EQ(RankingManager::rankingData()["week"]["rankDiff"].toNumber(), 0);
    RankingManager::forceLoadRanking();
    frame();
    http.reply("getGeneralRanking", ranking(100, 0, 14, 0));
    // The difference is old rank minus new, so climbing is positive: 120 - 100 = 20, while 10 - 14
    // = -4.
    EXPECT_EQ(RankingManager::rankingData()["global"]["rankDiff"].toNumber(), 20);
    EXPECT_EQ(RankingManager::rankingData()["week"]["rankDiff"].toNumber(), -4);
    RankingManager::forceLoadRanking();
    frame();
    http.reply("getGeneralRanking", ranking(120, 0, 14, 0));
    EXPECT_EQ(RankingManager::rankingData()["global"]["rankDiff"].toNumber(), -20);
}

TEST_F(RankingManagerTest, WeeklyRewardIsShownOnceOnTheHomePage) {
    std::vector<std::string> pages;
    RecordingPage::registerAs("game", pages);
    RecordingPage::registerAs("home", pages);
    ASSERT_TRUE(Navigation::go("game"));
    int shown = 0;
    // A local struct cannot capture the test's variables, so the counter comes in by reference.
    struct RewardReader : RecordingHomePopups {
        int& shown;
        RewardReader(std::vector<std::string>& events, int& shown)
            : RecordingHomePopups(events), shown(shown) {}
        void showTopRankingResult() override {
            // The popup reads the reward while it is built.
            EXPECT_EQ(LocalStorage::getUserOption("weekRankRewards")["tokens"].toNumber(), 30);
            ++shown;
        }
    };
    HomePopups::install(std::make_shared<RewardReader>(events, shown));
    fetch(ranking(100, 0, 10, 0));
    RankingManager::forceLoadRanking();
    frame();
    http.reply("getGeneralRanking", ranking(100, 0, 3, 0, rt::Value::object({{"tokens", 30}})));
    // Going from 10 to 3 would give 7, but a weekly reply that carries rewards starts again from
    // 0.
    EXPECT_EQ(RankingManager::rankingData()["week"]["rankDiff"].toNumber(), 0);
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(Navigation::go("home"));
    RankingManager::checkRewards();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(LocalStorage::getUserOption("weekRankRewards").isNullish());
    frame();
    EXPECT_TRUE(http.hasCall("getInfo"));
    RankingManager::checkRewards();
    EXPECT_EQ(shown, 1);
}

TEST_F(RankingManagerTest, CallsDuringOneFetchShareItsReply) {
    int a = 0;
    int b = 0;
    RankingManager::loadRanking([&] { ++a; });
    RankingManager::loadRanking([&] { ++b; });
    frame();
    EXPECT_EQ(http.countCalls("getGeneralRanking"), 1);
    EXPECT_TRUE(RankingManager::isLoading());
    // A failed fetch leaves them waiting for the next good one.
    http.reply("getGeneralRanking", rt::Value::object({{"global", 1}}));
    EXPECT_FALSE(RankingManager::isLoading());
    EXPECT_EQ(a + b, 0);
    // This load brings no callback of its own; its good reply serves the two callers still
    // waiting.
    RankingManager::loadRanking();
    frame();
    http.reply("getGeneralRanking", ranking(1, 0, 1, 0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(dispatched, 1);
}

}  // namespace
}  // namespace velto::test
