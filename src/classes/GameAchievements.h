#pragma once

#include <functional>
#include <string>
#include <vector>

#include "classes/Pupitre.h"
#include "platform/core/Value.h"

namespace velto {

// The achievements the live game unlocks itself: after a question the local player answered
// right, and at a win. Each unlock goes to `unlock(id, level)`, which ignores unknown ids and
// levels already reached.
class GameAchievements {
  public:
    using Unlock = std::function<void(const std::string& id, int level)>;
    // Topic counters beyond this id are not kept, so that a server value cannot make the
    // profile allocate without bound.
    static constexpr int MAX_TOPIC_ID = 10000;

    struct Question {
        int round = 0;
        const Pupitre* mine = nullptr;  // judged correct
        const std::vector<PupitrePtr>* desks = nullptr;
        int topicId = 0;
        int correctAnswersCount = 0;  // already raised for this answer
    };

    // Raises the topic counter in `stats` and unlocks what the answer earns.
    static void afterQuestion(const Question& q, rt::Value stats, const Unlock& unlock);
    // The won-games thresholds, for a count already raised by this win.
    static void afterWin(double nbGamesWon, const Unlock& unlock);
    // The levels the topic counter earns: 0 below 10.
    static int topicLevel(double counter);
    // The "BUZZER_9" level of a buzz time: 0 above 2200 ms; no recorded time counts as fast.
    static int speedLevel(double buzzTime);
};

}  // namespace velto
