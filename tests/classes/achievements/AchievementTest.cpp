/*
 * Checks how an achievement turns its id into a category, a number and text ids, and how its
 * unlocked level and the player's counters feed the texts it shows. The fixture loads a small text
 * table and clears the shared player and log, so expected strings follow from that table and the
 * stats a test sets. Cases build an Achievement, usually unlock it to a chosen level, then read
 * its texts or current value. Stats have to be set before the value or description is read.
 */
#include "classes/achievements/Achievement.h"

#include <gtest/gtest.h>

#include "classes/Player.h"
#include "utils/Log.h"
#include "utils/Texts.h"

namespace velto::test {
namespace {

// An id absent from this table shows up as the id itself, which the tooltip case relies on for
// ACHIEVEMENT_GLOVE_7_COMPLETE. Adding that text here would break the case.
const char* const TEXTS = R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
<text id="ACHIEVEMENT_TITLE" en="[$0]"/>
<text id="THEME_14" en="Rock"/>
<text id="THEME_14_TITLE" en="$0 of rock"/>
<text id="THEME_LEVEL_2" en="Silver"/>
<text id="ACHIEVEMENT_CAT_DESC:2" en="Answer $0 in $1"/>
<text id="ACHIEVEMENT_CAT_SHORTDESC:1" en="Level 2 in $0"/>
<text id="ACHIEVEMENT_CAT_COMPLETE" en="All of $0"/>
<text id="ACHIEVEMENT_GLOVE_7_TITLE" en="Perfect"/>
<text id="ACHIEVEMENT_GLOVE_7_DESC" en="$0 perfect KOs"/>
<text id="ACHIEVEMENT_GLOVE_7_SHORTDESC" en="Perfect KO"/>
<text id="ACHIEVEMENT_LEVEL" en="$0/$1"/>
<text id="POPUP_ACHIEVEMENTS_ACH_TOOLTIP" en="$0|$1|$2"/>
</texts></datas>)";

class AchievementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Texts, player and log are static state, so they are emptied before the table is loaded;
        // leftovers would change the looked-up strings and counters.
        Texts::resetForTests();
        Texts::setLang("en");
        Texts::processFile("achievements", TEXTS);
        Player::resetForTests();
        Log::reset();
    }
    void TearDown() override {
        Player::resetForTests();
        Texts::resetForTests();
    }
};

TEST_F(AchievementTest, BuiltFromItsId) {
    Achievement cat("CAT_14", 5);
    // The id splits at the underscore: "CAT_14" gives category "CAT" and number 14, and the label
    // comes from THEME_14. GLOVE_7 below has no topic, so its label is empty and its text ids keep
    // the whole id.
    EXPECT_EQ(cat.category, "CAT");
    EXPECT_EQ(cat.type, 14);
    EXPECT_EQ(cat.label, "Rock");
    // Every topic shares the category's texts.
    EXPECT_EQ(cat.descId, "ACHIEVEMENT_CAT_DESC");
    EXPECT_EQ(cat.goalId, "ACHIEVEMENT_CAT_GOAL");
    Achievement glove("GLOVE_7");
    EXPECT_EQ(glove.label, "");
    EXPECT_EQ(glove.titleId, "ACHIEVEMENT_GLOVE_7_TITLE");
    EXPECT_EQ(glove.completeId, "ACHIEVEMENT_GLOVE_7_COMPLETE");
    // The level count has a floor of one, so 0 and -3 both give a single level.
    EXPECT_EQ(Achievement("X", 0).maxLevel, 1);
    EXPECT_EQ(Achievement("X", -3).maxLevel, 1);
}

TEST_F(AchievementTest, UnlockNeverLowersTheLevel) {
    Achievement a("GLOVE_7", 3);
    EXPECT_FALSE(a.isUnlocked());
    a.unlock(2);
    // A lower level arriving late is ignored: after 2, unlocking 1 leaves 2.
    a.unlock(1);
    EXPECT_EQ(a.unlockedLevel, 2);
    EXPECT_TRUE(a.isUnlocked(2));
    EXPECT_FALSE(a.isUnlocked(3));
    EXPECT_FALSE(a.isComplete());
    a.unlock(3);
    EXPECT_TRUE(a.isComplete());
    a.reset();
    EXPECT_EQ(a.unlockedLevel, 0);
}

TEST_F(AchievementTest, CounterBehindEachAchievement) {
    // The counters all differ, so a wrong mapping shows up as another counter's number.
    Player::me()->stats = rt::Value::object({{"nbCorrectAnswers", 40},
                                             {"nbGamesWon", 9},
                                             {"nbPerfectKo", 1},
                                             {"nbDoubleKo", 2},
                                             {"nbQuickKo", 3},
                                             {"nbKoGiven", 4},
                                             {"topics", rt::Value::object({{"14", 17}})}});
    struct Case {
        const char* id;
        int value;
    };
    const Case cases[] = {
        {"DIPLOME_9", 40}, {"BUZZER_1", 40}, {"BUZZER_6", 40}, {"BUZZER_7", 0},
        {"GLOVE_1", 9},    {"GLOVE_6", 9},   {"GLOVE_7", 1},   {"GLOVE_8", 2},
        {"GLOVE_9", 3},    {"GLOVE_10", 4},  {"GLOVE_11", 4},  {"GLOVE_12", 0},
        {"CAT_14", 17},    {"CAT_15", 0},    {"DIPLOME_1", 0}, {"CUP_1", 0},
    };
    // The ids sit on the edges of the ranges: BUZZER_6 still reads the 40 correct answers while
    // BUZZER_7 reads 0. CAT_14 finds 17 under topic "14"; CAT_15 has no topic entry and gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Achievement(c.id).currentValue(), c.value);
    }
    // With no "topics" object at all, a topic achievement still reads 0.
    Player::me()->stats = rt::Value::object();
    EXPECT_EQ(Achievement("CAT_14").currentValue(), 0);
}

TEST_F(AchievementTest, TextsOfATopicAchievementInTheMiddleOfItsLevels) {
    Player::me()->stats = rt::Value::object({{"topics", rt::Value::object({{"14", 33}})}});
    Achievement a("CAT_14", 5);
    a.unlock(2);
    // Three lookups are nested: level 2 gives "Silver", THEME_14_TITLE makes it "Silver of rock",
    // and ACHIEVEMENT_TITLE adds the brackets.
    EXPECT_EQ(a.title(), "[Silver of rock]");
    EXPECT_EQ(a.desc(), "Answer 33 in Rock");
    EXPECT_EQ(a.shortDesc(), "Level 2 in Rock");
    EXPECT_EQ(a.toolTipText(), "[Silver of rock]|Answer 33 in Rock|2/5");
    a.unlock(5);
    // At the last level the completion text replaces the progress text, so the count of 33
    // disappears.
    EXPECT_EQ(a.desc(), "All of Rock");
}

TEST_F(AchievementTest, ShortDescriptionOnlyOnceUnlockedAndWhenTheTextExists) {
    Achievement glove("GLOVE_7");
    EXPECT_EQ(glove.shortDesc(), std::nullopt);
    EXPECT_EQ(glove.desc(), "0 perfect KOs");
    glove.unlock();
    EXPECT_EQ(glove.shortDesc(), "Perfect KO");
    EXPECT_EQ(glove.title(), "[Perfect]");
    // A single level has no level text in its tooltip.
    EXPECT_EQ(glove.toolTipText(), "[Perfect]|ACHIEVEMENT_GLOVE_7_COMPLETE|");
    // The table has no short text for this id, and the result is empty instead of falling back to
    // the id as the tooltip does.
    Achievement buzzer("BUZZER_3");
    buzzer.unlock();
    EXPECT_EQ(buzzer.shortDesc(), std::nullopt);
    Achievement multi("BUZZER_8", 3);
    multi.unlock(1);
    EXPECT_EQ(multi.shortDesc(), std::nullopt);
}

TEST_F(AchievementTest, SharePublishesNothing) {
    Achievement("GLOVE_7").share(true);
    // SetUp emptied the log, so a match can only come from this call; the final "true" is the
    // argument passed to share().
    EXPECT_NE(Log::bufferToString().find("[Achievement::share] canPublishAction=false, true"),
              std::string::npos);
}

}  // namespace
}  // namespace velto::test
