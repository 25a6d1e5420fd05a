#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "classes/AnswerResult.h"
#include "classes/Player.h"
#include "classes/PointsEvent.h"
#include "classes/ResultEntry.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"

namespace velto {

class LiveGame;

// One desk of a live game: the seat of one player with its state in the current question, the
// score, the buzz time and the answer shown.
class Pupitre {
  public:
    // The desk's states in the current question; `stateName` gives "SOFT_BUZZED" and the like,
    // for logs and test messages.
    enum class State : std::uint8_t {
        STATE_FREE,
        STATE_INIT,
        STATE_ACTIVE,
        STATE_SOFT_BUZZED,
        STATE_BUZZED,
        STATE_ANSWERED,
        STATE_CORRECT,
        STATE_WRONG,
        STATE_QUALIFIED,
        STATE_DISQUALIFIED,
    };
    using enum State;
    static std::string_view stateName(State state);
    static constexpr double SOFT_BUZZ_TIME = 100;

    // A free desk; `game`, when given, hears the judged answers and the local disqualification.
    explicit Pupitre(std::int32_t slot, LiveGame* game = nullptr);
    Pupitre(const Pupitre&) = delete;
    Pupitre& operator=(const Pupitre&) = delete;

    const PlayerPtr& player() const { return player_; }
    // Seats a player (or none); `playerAssigned` fires every time, also for the same player.
    void setPlayer(PlayerPtr player);
    bool isMine() const { return player_ && player_->isMe(); }
    State state() const { return state_; }
    // Writes the state; `stateChanged` fires also when it is unchanged.
    void setState(State state);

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
    State state_ = STATE_FREE;
    std::uint32_t softBuzzEvent_ = 0;
    rt::Lifetime time_;
    bool disposed_ = false;
};

using PupitrePtr = std::shared_ptr<Pupitre>;

std::ostream& operator<<(std::ostream& out, Pupitre::State state);

}  // namespace velto
