/*
 * Builds an award's text ids and turns its level and the player's statistics into display strings.
 * The constructor splits the id into category and number once, and title and currentValue branch
 * on those fields. currentValue picks the statistic behind the award, and desc puts it into the
 * description until the award is complete. unlockedLevel is read afresh by the text methods, so
 * their results follow unlock without any refresh.
 */
#include "classes/achievements/Achievement.h"

#include <algorithm>

#include "classes/Player.h"
#include "classes/achievements/AchievementId.h"
#include "classes/social/SocialAPI.h"
#include "utils/Log.h"
#include "utils/Texts.h"

namespace velto {

namespace {

// Rebuilding the id from prefix and number accepts only the plain spelling: "BUZZER_3" matches,
// while "BUZZER_03" also parses to 3 but fails the comparison.
bool isOneOf(const std::string& id, const char* prefix, int from, int to, int type) {
    return AchievementId::category(id) == prefix && type >= from && type <= to &&
           id == std::string(prefix) + "_" + std::to_string(type);
}

}  // namespace

// The argument is moved into the id member, so category and type must parse the member. This works
// because the class declares id before them.
Achievement::Achievement(std::string achievementId, int levels)
    : id(std::move(achievementId)),
      category(AchievementId::category(id)),
      type(AchievementId::type(id)),
      maxLevel(std::max(1, levels)) {
    // Outside this category the label stays empty, yet the texts still receive it as an argument.
    if (category == "CAT") {
        label = Texts::get("THEME_" + std::to_string(type));
    }
    // Every topic shares the texts of its category.
    const std::string key = category == "CAT" ? "CAT" : id;
    titleId = "ACHIEVEMENT_" + key + "_TITLE";
    descId = "ACHIEVEMENT_" + key + "_DESC";
    shortDescId = "ACHIEVEMENT_" + key + "_SHORTDESC";
    completeId = "ACHIEVEMENT_" + key + "_COMPLETE";
    goalId = "ACHIEVEMENT_" + key + "_GOAL";
}

void Achievement::unlock(int level) {
    unlockedLevel = std::max(unlockedLevel, level);
}

int Achievement::currentValue() const {
    const auto& me = Player::me();
    if (!me) {
        return 0;
    }
    const rt::Value& stats = me->stats;
    if (category == "CAT") {
        const rt::Value& topics = stats["topics"];
        if (topics.isNullish()) {
            return 0;
        }
        // The topics may be an array indexed by topic number or an object keyed by its decimal
        // text. A negative type is raised to 0 first, since the cast would turn it into a huge
        // index.
        const rt::Value& n = topics.isArray() ? topics[static_cast<std::size_t>(std::max(type, 0))]
                                              : topics[std::to_string(type)];
        return n.isNullish() ? 0 : n.toInt();
    }
    auto counter = [&](const char* name) { return stats[name].toInt(); };
    if (id == "DIPLOME_9" || isOneOf(id, "BUZZER", 1, 6, type)) {
        return counter("nbCorrectAnswers");
    }
    if (isOneOf(id, "GLOVE", 1, 6, type)) {
        return counter("nbGamesWon");
    }
    if (id == "GLOVE_7") {
        return counter("nbPerfectKo");
    }
    if (id == "GLOVE_8") {
        return counter("nbDoubleKo");
    }
    if (id == "GLOVE_9") {
        return counter("nbQuickKo");
    }
    if (id == "GLOVE_10" || id == "GLOVE_11") {
        return counter("nbKoGiven");
    }
    return 0;
}

std::string Achievement::title() const {
    if (category == "CAT") {
        std::string level = Texts::get("THEME_LEVEL_" + std::to_string(unlockedLevel));
        return Texts::get("ACHIEVEMENT_TITLE",
                          Texts::get("THEME_" + std::to_string(type) + "_TITLE", level));
    }
    return Texts::get("ACHIEVEMENT_TITLE", Texts::get(titleId, label));
}

std::string Achievement::desc() const {
    if (isComplete()) {
        return Texts::get(completeId, label);
    }
    // Past the completion check unlockedLevel is below maxLevel, so with three levels the index
    // used below is at most 2.
    if (!multiLevel()) {
        return Texts::get(descId, currentValue(), label);
    }
    // Level n is described at index n - 1, so the next level sits at the level reached.
    return Texts::get(descId + ":" + std::to_string(unlockedLevel), currentValue(), label);
}

std::optional<std::string> Achievement::shortDesc() const {
    if (!isUnlocked()) {
        return std::nullopt;
    }
    // The guard above keeps this index at 0 or more: with level 2 reached it is 1.
    std::string textId =
        multiLevel() ? shortDescId + ":" + std::to_string(unlockedLevel - 1) : shortDescId;
    if (!Texts::exists(textId)) {
        return std::nullopt;
    }
    return Texts::get(textId, label);
}

std::string Achievement::toolTipText() const {
    std::string level =
        multiLevel() ? Texts::get("ACHIEVEMENT_LEVEL", unlockedLevel, maxLevel) : std::string();
    return Texts::get("POPUP_ACHIEVEMENTS_ACH_TOOLTIP", title(), desc(), level);
}

void Achievement::share(bool explicitly) const {
    bool canPublish = SocialAPI::canPublishAction();
    Log::info("[Achievement::share] canPublishAction=" + std::string(canPublish ? "true" : "false"),
              explicitly);
    // Nothing to publish: no social layer of this application grants the right.
}

}  // namespace velto
