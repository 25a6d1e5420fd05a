#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "classes/AnswerResult.h"
#include "classes/Player.h"
#include "classes/PointsEvent.h"
#include "classes/ResultEntry.h"
#include "platform/core/Signal.h"

namespace velto {

class LiveGame;

// One desk of a live game: the seat of one player with its state in the current question, the
// score, the buzz time and the answer shown.
class Pupitre {
  public:
    static constexpr const char* STATE_FREE = "FREE";
    static constexpr const char* STATE_INIT = "INIT";
    static constexpr const char* STATE_ACTIVE = "ACTIVE";
    static constexpr const char* STATE_SOFT_BUZZED = "SOFT_BUZZED";
    static constexpr const char* STATE_BUZZED = "BUZZED";
    static constexpr const char* STATE_ANSWERED = "ANSWERED";
    static constexpr const char* STATE_CORRECT = "CORRECT";
    static constexpr const char* STATE_WRONG = "WRONG";
    static constexpr const char* STATE_QUALIFIED = "QUALIFIED";
    static constexpr const char* STATE_DISQUALIFIED = "DISQUALIFIED";
    static constexpr double SOFT_BUZZ_TIME = 100;

    // A free desk; `game`, when given, hears the judged answers and the local disqualification.
    explicit Pupitre(std::int32_t slot, LiveGame* game = nullptr);
    ~Pupitre();
    Pupitre(const Pupitre&) = delete;
    Pupitre& operator=(const Pupitre&) = delete;

    const PlayerPtr& player() const { return player_; }
    // Seats a player (or none); `playerAssigned` fires every time, also for the same player.
    void setPlayer(PlayerPtr player);
    bool isMine() const { return player_ && player_->isMe(); }
    const std::string& state() const { return state_; }
    // Writes the state; `stateChanged` fires also when it is unchanged.
    void setState(const std::string& state);

    void buzz(bool strong, double time = 0);
    void resetBeforeQuestion();
    void resetBeforeRound();
    void setAnswer(const std::string& label);
    void setAnswerResult(const AnswerResult& result);
    void setResult(const ResultEntry& entry);
    void reveal();
    void reload();
    void qualify();
    void disqualify();
    void dispose();
    // Whole seconds, "'", then tenths and hundredths: 1234 ms is 1'23.
    std::string buzzTimeToString() const;
    static std::string buzzTimeToString(double ms);

    rt::Signal<> playerAssigned;
    rt::Signal<> stateChanged;
    rt::Signal<const std::optional<PointsEvent>&> pointsAdded;

    std::int32_t slot;
    double score = 0;  // in round 3, the duel energy
    std::int32_t rank = 0;
    double buzzTime = 0;
    std::string label;
    bool isCorrect = false;

  private:
    void cancelSoftBuzz();

    LiveGame* game_;
    PlayerPtr player_;
    std::string state_ = STATE_FREE;
    std::uint32_t softBuzzEvent_ = 0;
    bool disposed_ = false;
};

using PupitrePtr = std::shared_ptr<Pupitre>;

}  // namespace velto
