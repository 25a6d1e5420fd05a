/*
 * Turns the result of a correct answer, or a new count of wins, into unlock calls. Nothing here
 * remembers what was already granted: thresholds are tested afresh on each call, so the same
 * unlock is requested repeatedly and the receiver has to ignore repeats. The one thing written is
 * the topic counter inside the player's stats.
 */
#include "classes/GameAchievements.h"

#include "classes/Payload.h"
#include "utils/Log.h"

namespace velto {

int GameAchievements::topicLevel(double n) {
    // Thresholds are tested from the top, so the first match is the highest level: 120 fails 500,
    // passes 100 and gives 4.
    if (n >= 500) {
        return 5;
    }
    if (n >= 100) {
        return 4;
    }
    if (n >= 50) {
        return 3;
    }
    if (n >= 25) {
        return 2;
    }
    if (n >= 10) {
        return 1;
    }
    return 0;
}

int GameAchievements::speedLevel(double buzzTime) {
    if (buzzTime <= 1600) {
        return 3;
    }
    if (buzzTime <= 2000) {
        return 2;
    }
    if (buzzTime <= 2200) {
        return 1;
    }
    return 0;
}

void GameAchievements::afterQuestion(const Question& q, rt::Value stats, const Unlock& give) {
    // Without the local player's desk there is no correct answer to reward, so neither the counter
    // nor the unlocks are touched.
    if (!q.mine) {
        return;
    }
    // The topic counter is the profile's own: it is raised whether or not unlocks are heard.
    auto unlock = [&give](const std::string& id, int level) {
        if (give) {
            give(id, level);
        }
    };
    double career = Payload::num(stats["nbCorrectAnswers"]);
    Log::info("[GameAchievements::afterQuestion]", "buzzTime", q.mine->buzzTime,
              "correctAnswersCount", q.correctAnswersCount, "nbCorrectAnswers", career);

    rt::Value topics = stats["topics"];
    if (q.topicId > 0 && q.topicId <= MAX_TOPIC_ID && topics.isArray()) {
        rt::Array& counters = topics.asArray();
        auto index = static_cast<std::size_t>(q.topicId);
        if (counters.size() <= index) {
            // The topic id is the array index. For topic 14 and a 3-entry array, the array grows
            // to 15 entries, with zeros filling the gap.
            counters.resize(index + 1, rt::Value(0));
        }
        double n = Payload::num(counters[index]) + 1;
        counters[index] = n;
        if (int level = topicLevel(n)) {
            unlock("CAT_" + std::to_string(q.topicId), level);
        }
    }

    if (int level = speedLevel(q.mine->buzzTime)) {
        unlock("BUZZER_9", level);
    }

    if (q.round == 1 || q.round == 2) {
        int correct = 0;
        const std::string mineText = q.mine->buzzTimeToString();
        // A null desk list is treated as empty. The conditional produces a temporary vector, which
        // the range-for keeps alive for the whole loop.
        for (const PupitrePtr& desk : q.desks ? *q.desks : std::vector<PupitrePtr>{}) {
            if (!desk || !desk->isCorrect) {
                continue;
            }
            ++correct;
            // Ties are judged on the formatted text, not on the raw times. The pointer test keeps
            // the player's desk from tying with itself, though that desk still adds to `correct`.
            if (desk.get() != q.mine && desk->buzzTimeToString() == mineText) {
                unlock("BUZZER_11", 1);
            }
        }
        if (q.round == 1 && correct == 1) {
            unlock("BUZZER_12", 1);
        }
        if (q.round == 1 && correct == 6) {
            unlock("BUZZER_13", 1);
        }
    }

    // Rounds 1 and 2 need the exact count, so the unlock is requested as the count reaches 5 or 10
    // and not beyond; round 3 accepts 14 or more.
    if (q.round == 1 && q.correctAnswersCount == 5) {
        unlock("BUZZER_7", 1);
    } else if (q.round == 2 && q.correctAnswersCount == 10) {
        unlock("BUZZER_7", 2);
    } else if (q.round == 3 && q.correctAnswersCount >= 14) {
        unlock("BUZZER_7", 3);
    }

    static constexpr struct {
        double threshold;
        const char* id;
    } careerSteps[] = {{50, "BUZZER_1"},   {100, "BUZZER_2"},  {500, "BUZZER_3"},
                       {1000, "BUZZER_4"}, {2500, "BUZZER_5"}, {5000, "BUZZER_6"}};
    // The loop does not stop at the first match: a career of 600 requests BUZZER_1, BUZZER_2 and
    // BUZZER_3.
    for (const auto& step : careerSteps) {
        if (career >= step.threshold) {
            unlock(step.id, 1);
        }
    }
}

void GameAchievements::afterWin(double nbGamesWon, const Unlock& unlock) {
    // Calling an empty std::function would throw, so no listener means nothing to do.
    if (!unlock) {
        return;
    }
    static constexpr struct {
        double threshold;
        const char* id;
    } steps[] = {{5, "GLOVE_1"},   {15, "GLOVE_2"},  {50, "GLOVE_3"},
                 {100, "GLOVE_4"}, {500, "GLOVE_5"}, {1000, "GLOVE_6"}};
    for (const auto& step : steps) {
        if (nbGamesWon >= step.threshold) {
            unlock(step.id, 1);
        }
    }
}

}  // namespace velto
