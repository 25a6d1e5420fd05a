/*
 * Follows an achievement from unlock to server on top of the PlayerWorld fixture. An unlock raises
 * the level in the registry, announces it, notes it in the stored option achievementsToSave and
 * starts a delay of five seconds. When that runs out, one unlockAchievements call sends all the
 * noted levels, and a successful reply removes them from the option. The registry is optional, and
 * without it an unlock has no effect, so most tests fill one first.
 */
#include "classes/achievements/AchievementManager.h"

#include <gtest/gtest.h>

#include "classes/PlayerWorld.h"

namespace velto::test {
namespace {

class AchievementManagerTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        AchievementManager::reset();
        loggedIn();
        AchievementManager::onNewAchievement().add(
            [this](const Achievement& a) { announced.push_back(a.id); });
    }
    // The manager is reset while the world still stands, in the reverse order of SetUp. Its
    // listener holds a pointer to this fixture.
    void TearDown() override {
        AchievementManager::reset();
        PlayerWorld::TearDown();
    }
    // A registry as a loader would fill it; nothing in the application does.
    static void registry(std::initializer_list<std::pair<const char*, int>> entries) {
        // Calling emplace replaces any earlier registry with an empty one, so each call starts
        // afresh, with no level unlocked.
        auto& r = AchievementManager::achievements().emplace();
        for (const auto& [id, levels] : entries) {
            r.emplace(id, Achievement(id, levels));
        }
    }
    // An id that is not registered yields a blank achievement, so this reads 0 for it instead of
    // failing.
    static int level(const char* id) {
        return AchievementManager::getAchievementById(id).unlockedLevel;
    }
    static rt::Value pending() { return LocalStorage::getUserOption("achievementsToSave"); }

    std::vector<std::string> announced;
};

TEST_F(AchievementManagerTest, TheApplicationsRegistryStaysAbsent) {
    AchievementManager::init();
    AchievementManager::loadAchievementsFromAMF();
    frame();
    EXPECT_FALSE(AchievementManager::achievements().has_value());
    EXPECT_TRUE(http.sent.empty());
    AchievementManager::unlock("GLOVE_7", 3);
    // Waits longer than the five-second save delay, so a save that had been scheduled would show
    // up.
    advance(6000);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(http.hasCall("unlockAchievements"));
    EXPECT_TRUE(pending().isNullish());
    EXPECT_EQ(AchievementManager::getProgress(), 0);
    EXPECT_TRUE(AchievementManager::getAchievementsByCat("GLOVE").empty());
    Achievement blank = AchievementManager::getAchievementById("GLOVE_7");
    EXPECT_EQ(blank.titleId, "ACHIEVEMENT__TITLE");
    // The blank does not take over the number of the id asked for: GLOVE_7 still gives type 0.
    EXPECT_EQ(blank.type, 0);
    EXPECT_EQ(blank.unlockedLevel, 0);
    // The header button waits for a registry that never comes.
    int called = 0;
    AchievementManager::onAchievementsLoaded([&] { ++called; });
    AchievementManager::onAchievementsLoaded({});
    EXPECT_EQ(called, 0);
}

TEST_F(AchievementManagerTest, UnlockRaisesOnlyLevelsNotYetReached) {
    registry({{"GLOVE_7", 3}});
    // Reaches level 1 and completes its save first, so the steps below start with nothing pending
    // and no announcements.
    AchievementManager::unlock("GLOVE_7", 1);
    announced.clear();
    advance(5000);
    http.reply("unlockAchievements", true);
    struct Step {
        const char* id;
        int level;
        int expected;
        std::size_t announcements;
    };
    // Announcements are a running total. Repeating level 1 changes nothing, 3 raises the level, 2
    // cannot lower it again, and the unregistered GLOVE_8 is ignored and never becomes pending.
    const Step steps[] = {
        {"GLOVE_7", 1, 1, 0},
        {"GLOVE_7", 3, 3, 1},
        {"GLOVE_7", 2, 3, 1},
        {"GLOVE_8", 1, 3, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.level));
        AchievementManager::unlock(s.id, s.level);
        EXPECT_EQ(level("GLOVE_7"), s.expected);
        EXPECT_EQ(announced.size(), s.announcements);
    }
    EXPECT_EQ(pending().toJson(), R"({"GLOVE_7":3})");
    int called = 0;
    // With a registry in place the callback runs within the call itself, with no frame needed.
    AchievementManager::onAchievementsLoaded([&] { ++called; });
    EXPECT_EQ(called, 1);
}

TEST_F(AchievementManagerTest, ABurstOfUnlocksEndsInOneSaveAfterTheLast) {
    registry({{"GLOVE_7", 3}, {"BUZZER_1", 1}, {"CAT_14", 5}});
    AchievementManager::unlock("GLOVE_7", 2);
    advance(1000);
    AchievementManager::unlock("BUZZER_1");
    advance(1000);
    AchievementManager::unlock("CAT_14", 4);
    // Each unlock restarts the delay. The last one comes at 2000 ms, so nothing is sent by 6990,
    // although the first unlock alone would have been saved at 5000. The call is there by 7010.
    advance(4990);
    EXPECT_FALSE(http.hasCall("unlockAchievements"));
    advance(20);
    ASSERT_EQ(http.countCalls("unlockAchievements"), 1);
    EXPECT_EQ(rt::Value(http.call("unlockAchievements").args).toJson(),
              R"([4242,{"GLOVE_7":2,"BUZZER_1":1,"CAT_14":4}])");
    http.reply("unlockAchievements", true);
    frame();
    // After a full save the option holds an empty object, whereas before the first unlock it holds
    // nothing.
    EXPECT_EQ(pending().asObject().size(), 0u);
    EXPECT_NE(logText().find("[AchievementManager::onAchievementSaveComplete], true"),
              std::string::npos);
}

TEST_F(AchievementManagerTest, LevelsRaisedDuringTheSaveStayPending) {
    registry({{"GLOVE_7", 3}, {"BUZZER_1", 1}});
    AchievementManager::unlock("GLOVE_7", 1);
    advance(5010);
    ASSERT_TRUE(http.hasCall("unlockAchievements"));
    AchievementManager::unlock("GLOVE_7", 2);
    AchievementManager::unlock("BUZZER_1");
    // The reply settles just what was sent, GLOVE_7 at level 1. Its newer level 2 and BUZZER_1
    // were not part of that call, so they stay pending and go out with the next save.
    http.reply("unlockAchievements", true);
    EXPECT_EQ(pending().toJson(), R"({"GLOVE_7":2,"BUZZER_1":1})");
    EXPECT_EQ(level("GLOVE_7"), 2);
    advance(5010);
    EXPECT_EQ(rt::Value(http.call("unlockAchievements").args[1]).toJson(),
              R"({"GLOVE_7":2,"BUZZER_1":1})");
}

TEST_F(AchievementManagerTest, AFailedSaveIsSilentAndGoesWithTheNext) {
    registry({{"GLOVE_7", 3}, {"BUZZER_1", 1}});
    AchievementManager::unlock("GLOVE_7", 1);
    advance(5010);
    http.fault("unlockAchievements", "500");
    // Twice the save delay passes without a retry. The level stays in the option until another
    // unlock starts a save, which then carries both.
    advance(10000);
    EXPECT_FALSE(http.hasCall("unlockAchievements"));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(pending().toJson(), R"({"GLOVE_7":1})");
    AchievementManager::unlock("BUZZER_1");
    advance(5010);
    EXPECT_EQ(rt::Value(http.call("unlockAchievements").args[1]).toJson(),
              R"({"GLOVE_7":1,"BUZZER_1":1})");
}

TEST_F(AchievementManagerTest, NoSaveWithoutALoggedInUser) {
    registry({{"GLOVE_7", 3}});
    AchievementManager::unlock("GLOVE_7", 1);
    // The user is checked when the delay runs out, not at the unlock, which here still had one.
    // The level is kept as pending.
    Player::me()->AMFUserId = 0;
    advance(5010);
    EXPECT_FALSE(http.hasCall("unlockAchievements"));
    EXPECT_EQ(pending().toJson(), R"({"GLOVE_7":1})");
}

TEST_F(AchievementManagerTest, CategoriesSortedByNumberAndProgressOverLevels) {
    registry({{"CAT_14", 5}, {"CAT_2", 5}, {"CAT_100", 5}, {"GLOVE_7", 3}, {"GLOVE_1", 1}});
    std::vector<int> types;
    for (const auto& a : AchievementManager::getAchievementsByCat("CAT")) {
        types.push_back(a.type);
    }
    // Sorted as text, 100 would come before 14 and 2.
    EXPECT_EQ(types, (std::vector<int>{2, 14, 100}));
    EXPECT_EQ(AchievementManager::getProgress(), 0);
    AchievementManager::unlock("CAT_14", 3);
    AchievementManager::unlock("GLOVE_7", 2, false);
    AchievementManager::unlock("GLOVE_1", 1, false);
    // Progress is unlocked levels over available levels, not a count of finished achievements: 3 +
    // 2 + 1 of 15 + 4. A category without entries gives 0, so there is no division by zero.
    EXPECT_DOUBLE_EQ(AchievementManager::getProgress(), 6.0 / 19);
    EXPECT_DOUBLE_EQ(AchievementManager::getProgress("CAT"), 3.0 / 15);
    EXPECT_DOUBLE_EQ(AchievementManager::getProgress("GLOVE"), 3.0 / 4);
    EXPECT_EQ(AchievementManager::getProgress("CUP"), 0);
    // An unlock that does not save neither announces nor schedules.
    EXPECT_EQ(announced, (std::vector<std::string>{"CAT_14"}));
}

}  // namespace
}  // namespace velto::test
