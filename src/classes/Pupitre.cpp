/*
 * Runs one desk of a live game, writing its fields before firing signals so that listeners read
 * the new values. A judged answer takes two steps: setAnswerResult stores the verdict and score
 * without touching the state, then reveal turns the verdict into CORRECT or WRONG. Both resets
 * keep the player and the score.
 */
#include "classes/Pupitre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <ostream>

#include "classes/LiveGame.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

Pupitre::Pupitre(std::int32_t slot, LiveGame* game) : slot(slot), game_(game) {}

void Pupitre::setPlayer(PlayerPtr player) {
    if (player) {
        Log::info("[Pupitre::setPlayer]", player->toString(),
                  "is assigned to pupitre #" + std::to_string(slot));
    } else if (player_) {
        Log::info("[Pupitre::setPlayer]", player_->toString(),
                  "is removed from pupitre #" + std::to_string(slot));
    }
    // The log above names the leaving player, so the member changes only after it.
    player_ = std::move(player);
    playerAssigned.dispatch();
}

void Pupitre::setState(State state) {
    state_ = state;
    stateChanged.dispatch();
}

// A soft buzz falls back to ACTIVE after SOFT_BUZZ_TIME and leaves buzzTime alone; a strong one
// records the time and stays. Both first cancel a pending fallback, so an old timer can't undo a
// new buzz.
void Pupitre::buzz(bool strong, double time) {
    cancelSoftBuzz();
    if (strong) {
        buzzTime = time;
        setState(STATE_BUZZED);
        return;
    }
    setState(STATE_SOFT_BUZZED);
    softBuzzEvent_ = Updater::timer().addEventFromNow(
        SOFT_BUZZ_TIME,
        [this] {
            // Cleared before listeners run, so a soft buzz that one of them starts keeps its own
            // id.
            softBuzzEvent_ = 0;
            setState(STATE_ACTIVE);
        },
        time_);
}

void Pupitre::resetBeforeQuestion() {
    label.clear();
    isCorrect = false;
    rank = 0;
    buzzTime = 0;
    setState(STATE_ACTIVE);
}

void Pupitre::resetBeforeRound() {
    rank = 0;
    buzzTime = 0;
    isCorrect = false;
    label.clear();
    setState(STATE_INIT);
}

void Pupitre::setAnswer(const std::string& answer) {
    label = answer;
    setState(STATE_ANSWERED);
}

void Pupitre::setAnswerResult(const AnswerResult& result) {
    if (!player_) {
        return;
    }
    label = result.label && !result.label->empty() ? *result.label : "...";
    isCorrect = result.success;
    // A zero time keeps the one already recorded.
    if (result.time != 0) {
        buzzTime = result.time;
    }
    // Going from 300 to 450 sends an event of 150; a missing or equal score sends none.
    if (result.score && *result.score != score) {
        PointsEvent e;
        // Cut and wrapped at 32 bits as the server's integers are: any score stays in range.
        e.value = rt::Value(*result.score - score).toInt();
        e.label = "PUNCH";
        score = *result.score;
        pointsAdded.dispatch(e);
    }
    if (game_) {
        game_->onMessageReceived.dispatch(
            label, player_, 0.0, std::string(stateName(isCorrect ? STATE_CORRECT : STATE_WRONG)));
    }
}

// The rank is written even when the score is unchanged. Listeners see the final total at each
// step, and without a step list they get one event with no value.
void Pupitre::setResult(const ResultEntry& entry) {
    rank = entry.rank;
    if (!entry.score || *entry.score == score) {
        return;
    }
    score = *entry.score;
    if (entry.points) {
        for (const PointsEvent& step : *entry.points) {
            pointsAdded.dispatch(step);
        }
    } else {
        pointsAdded.dispatch(std::nullopt);
    }
}

void Pupitre::reveal() {
    if (!player_) {
        return;
    }
    setState(isCorrect ? STATE_CORRECT : STATE_WRONG);
}

void Pupitre::reload() {
    playerAssigned.dispatch();
}

void Pupitre::qualify() {
    setState(STATE_QUALIFIED);
}

void Pupitre::disqualify() {
    // The game hears of the local player's exit before the state changes.
    if (isMine() && game_) {
        game_->endForLocalPlayer();
    }
    setState(STATE_DISQUALIFIED);
}

void Pupitre::dispose() {
    cancelSoftBuzz();
    // The first call announces the removal even on an empty desk, while listeners are still
    // attached; a repeat on an empty desk is silent.
    if (!disposed_ || player_) {
        setPlayer(nullptr);
    }
    disposed_ = true;
    playerAssigned.removeAll();
    stateChanged.removeAll();
    pointsAdded.removeAll();
}

std::string_view Pupitre::stateName(State state) {
    static constexpr const char* NAMES[] = {
        "FREE",     "INIT",    "ACTIVE", "SOFT_BUZZED", "BUZZED",
        "ANSWERED", "CORRECT", "WRONG",  "QUALIFIED",   "DISQUALIFIED",
    };
    // Catches a missing name but not a wrong order: the names must follow the enum.
    static_assert(std::size(NAMES) == std::size_t(STATE_DISQUALIFIED) + 1);
    return NAMES[std::size_t(state)];
}

std::ostream& operator<<(std::ostream& out, Pupitre::State state) {
    return out << Pupitre::stateName(state);
}

std::string Pupitre::buzzTimeToString() const {
    return buzzTimeToString(buzzTime);
}

// Digits are cut, not rounded: 61050 ms gives 61'05. NaN, infinite and negative times give 0'00.
std::string Pupitre::buzzTimeToString(double ms) {
    if (!std::isfinite(ms) || ms < 0) {
        ms = 0;
    }
    // A server's time beyond any question still reads as a number.
    auto whole = static_cast<long long>(std::min(ms, 1e15));
    char text[32];
    std::snprintf(text, sizeof text, "%lld'%02lld", whole / 1000, (whole % 1000) / 10);
    return text;
}

void Pupitre::cancelSoftBuzz() {
    if (softBuzzEvent_ != 0) {
        Updater::timer().clearEvent(softBuzzEvent_);
        softBuzzEvent_ = 0;
    }
}

}  // namespace velto
