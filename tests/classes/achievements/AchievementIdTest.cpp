/*
 * Checks that an id splits at its first underscore into a category and the number that follows, so
 * CUP_3_2 gives CUP and 3, while an absent, unreadable or too large number, as in CAT_99999999999,
 * gives 0.
 */
#include "classes/achievements/AchievementId.h"

#include <gtest/gtest.h>

namespace velto::test {
namespace {

TEST(AchievementIdTest, CategoryBeforeTheFirstSeparatorAndNumberAfterIt) {
    struct Case {
        const char* id;
        const char* category;
        int type;
    };
    const Case cases[] = {
        {"BUZZER_7", "BUZZER", 7},     {"CAT_14", "CAT", 14}, {"GLOVE_11", "GLOVE", 11},
        {"DIPLOME", "DIPLOME", 0},     {"CUP_", "CUP", 0},    {"CUP_x", "CUP", 0},
        {"CUP_3_2", "CUP", 3},         {"", "", 0},           {"_5", "", 5},
        {"CAT_99999999999", "CAT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AchievementId::category(c.id), c.category);
        EXPECT_EQ(AchievementId::type(c.id), c.type);
    }
}

}  // namespace
}  // namespace velto::test
