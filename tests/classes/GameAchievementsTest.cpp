/*
 * Runs the achievement rules on a hand-made row of desks and compares the unlocks, mostly written
 * as "ID@level", in the order they are reported. seat fills the desks, then run wraps them in a
 * Question and passes it to afterQuestion with stats, whose topic counters go up. Since stats
 * belongs to the fixture, calls to run within one test build on each other, while another test
 * starts from fresh values.
 */
#include "classes/GameAchievements.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using Unlocks = std::vector<std::string>;

class GameAchievementsTest : public ::testing::Test {
  protected:
    // Desks by buzz time; a negative time is a desk judged wrong. The first is the local one.
    void seat(std::vector<double> times) {
        desks.clear();
        for (std::size_t i = 0; i < times.size(); ++i) {
            auto desk = std::make_shared<Pupitre>(static_cast<int>(i));
            desk->isCorrect = times[i] >= 0;
            desk->buzzTime = times[i] >= 0 ? times[i] : 0;
            desks.push_back(desk);
        }
    }
    // seat must have run with at least one time, because the local desk is taken from the front of
    // the list without a check.
    Unlocks run(int round, int count, int topicId = 0) {
        GameAchievements::Question q;
        q.round = round;
        q.mine = desks.front().get();
        q.desks = &desks;
        q.topicId = topicId;
        q.correctAnswersCount = count;
        Unlocks out;
        GameAchievements::afterQuestion(q, stats, [&](const std::string& id, int level) {
            out.push_back(id + "@" + std::to_string(level));
        });
        return out;
    }

    std::vector<PupitrePtr> desks;
    // The topics array is indexed by topic id. Topic 1 starts at 24, one correct answer short of
    // level 2.
    rt::Value stats = *rt::Value::parseJson(R"({"nbCorrectAnswers":0,"topics":[0,24,9]})");
};

// The limits are inclusive upper bounds: 1600 ms is still level 3 and 1601 ms is level 2. At 2300
// ms there is no level, which is why other tests use that time to keep speed unlocks out.
TEST_F(GameAchievementsTest, SpeedLevels) {
    const struct {
        double ms;
        int level;
    } cases[] = {{0, 3}, {1600, 3}, {1601, 2}, {2000, 2}, {2100, 1}, {2200, 1}, {2300, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GameAchievements::speedLevel(c.ms), c.level) << c.ms;
    }
}

// Here the limits are lower bounds, reached at 10, 25, 50, 100 and 500.
TEST_F(GameAchievementsTest, TopicLevels) {
    const struct {
        double n;
        int level;
    } cases[] = {{9, 0}, {10, 1}, {24, 1}, {25, 2}, {49, 2}, {50, 3}, {100, 4}, {499, 4}, {500, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(GameAchievements::topicLevel(c.n), c.level) << c.n;
    }
}

// Buzz times are compared in whole hundredths, cut and not rounded: 1234 and 1239 ms both become
// 123, while 1241 becomes 124. Times this short also bring BUZZER_9 at level 3.
TEST_F(GameAchievementsTest, SameBuzzTimeToTheHundredthAndTheRoundOneCounts) {
    const struct {
        const char* what;
        int round;
        std::vector<double> times;
        Unlocks expected;
    } cases[] = {
        {"alone in round 1", 1, {2300, -1, -1}, {"BUZZER_12@1"}},
        {"1234 and 1239 both show 1'23", 1, {1234, 1239}, {"BUZZER_9@3", "BUZZER_11@1"}},
        {"1241 shows 1'24", 1, {1234, 1241}, {"BUZZER_9@3"}},
        {"all six desks", 1, {2300, 3000, 3100, 3200, 3300, 3400}, {"BUZZER_13@1"}},
        {"round 2: no BUZZER_12", 2, {2300, -1}, {}},
        {"round 3: same time is not tested", 3, {2300, 2301}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seat(c.times);
        EXPECT_EQ(run(c.round, 1), c.expected);
    }
}

// Rounds 1 and 2 want the exact count, so 5 unlocks in round 1 but 6 does not. Round 3 unlocks at
// 14 and still at 20. BUZZER_12 comes along in round 1 because the single desk is the only correct
// one.
TEST_F(GameAchievementsTest, SeriesAreExactInRoundsOneAndTwo) {
    seat({2300});
    const struct {
        int round, count;
        Unlocks expected;
    } cases[] = {{1, 4, {"BUZZER_12@1"}},
                 {1, 5, {"BUZZER_12@1", "BUZZER_7@1"}},
                 {1, 6, {"BUZZER_12@1"}},
                 {2, 10, {"BUZZER_7@2"}},
                 {2, 11, {}},
                 {3, 13, {}},
                 {3, 14, {"BUZZER_7@3"}},
                 {3, 20, {"BUZZER_7@3"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.round, c.count), c.expected) << c.round << " " << c.count;
    }
}

TEST_F(GameAchievementsTest, TopicCounterRisesAndUnlocksItsLevel) {
    seat({2300});
    EXPECT_EQ(run(2, 1, 1), (Unlocks{"CAT_1@2"})) << "24 -> 25";
    EXPECT_EQ(run(2, 1, 1), (Unlocks{"CAT_1@2"})) << "25 -> 26 passes level 2 again";
    EXPECT_EQ(stats["topics"][1].toNumber(), 26);
    EXPECT_EQ(run(2, 1, 5), Unlocks{}) << "a missing counter counts as 0";
    // Topic 5 lies past the three stored counters, so the array grows to six entries. An id above
    // MAX_TOPIC_ID leaves it as it is.
    EXPECT_EQ(stats["topics"].size(), 6u);
    EXPECT_EQ(stats["topics"][5].toNumber(), 1);
    EXPECT_EQ(run(2, 1, GameAchievements::MAX_TOPIC_ID + 1), Unlocks{});
    EXPECT_EQ(stats["topics"].size(), 6u) << "no unbounded growth from a server topic id";
}

TEST_F(GameAchievementsTest, CareerThresholdsEachOnTheirOwn) {
    seat({2300});
    stats.set("nbCorrectAnswers", 1000);
    // All four career unlocks are reported, not just the highest one reached.
    EXPECT_EQ(run(2, 1), (Unlocks{"BUZZER_1@1", "BUZZER_2@1", "BUZZER_3@1", "BUZZER_4@1"}));
}

TEST_F(GameAchievementsTest, WinsUnlockEveryThresholdReached) {
    Unlocks out;
    // 15 wins reach two thresholds and 4 wins reach none.
    GameAchievements::afterWin(15, [&](const std::string& id, int level) {
        out.push_back(id + "@" + std::to_string(level));
    });
    EXPECT_EQ(out, (Unlocks{"GLOVE_1@1", "GLOVE_2@1"}));
    out.clear();
    GameAchievements::afterWin(4, [&](const std::string& id, int) { out.push_back(id); });
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace velto
