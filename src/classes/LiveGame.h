#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classes/AnswerResult.h"
#include "classes/BuzzNotice.h"
#include "classes/Extract.h"
#include "classes/GameChrono.h"
#include "classes/GameData.h"
#include "classes/GameMessage.h"
#include "classes/GameRewards.h"
#include "classes/IGameConnection.h"
#include "classes/LiveGameBanner.h"
#include "classes/Player.h"
#include "classes/Pupitre.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The client side of one live game: six desks, the current question, the countdown and the
// game's own state machine over the server's commands. It guards what the local player may do
// and tells the game screen what happened through its signals.
class LiveGame {
  public:
    static constexpr int MAX_PLAYERS = 6;
    static constexpr double QUESTION_DISP_TIME = 3000;
    // The duel's full energy, which both finalists' scores start from in round 3.
    static constexpr double MAX_DUEL_ENERGY = 100;

    // The game's states; their names (`stateName`) are what the server's "setState" sends and
    // what a report shows.
    enum class State : std::uint8_t {
        STATE_CREATED,
        STATE_INITIALIZED,
        STATE_READY,
        STATE_NEXT_ROUND,
        STATE_WAITING_QUESTION,
        STATE_BUZZ_TIME,
        STATE_INACTIVE,
        STATE_ANSWER_TIME,
        STATE_SQUARE_TIME,
        STATE_WAITING_RESULT,
        STATE_END_QUESTION,
        STATE_REVEAL,
        STATE_END_ROUND,
        STATE_QUALIF,
        STATE_LOSE,
        STATE_WIN,
        STATE_END_GAME,
        STATE_DISCONNECTED,
        STATE_CLOSED,
    };
    using enum State;
    // "buzz_time" for STATE_BUZZ_TIME.
    static std::string_view stateName(State state);
    // The state of a name the server sends; none for a name the client does not know.
    static std::optional<State> stateNamed(std::string_view name);

    // The running game, or null; set by the constructor, cleared by `closeGame`.
    static LiveGame* instance();

    // Listens to the connection's commands until the game closes; the connection outlives it.
    LiveGame(GameData gameData, IGameConnection& connection);
    ~LiveGame();
    LiveGame(const LiveGame&) = delete;
    LiveGame& operator=(const LiveGame&) = delete;

    // The guarded state change; a refused change is silent.
    void setState(State state);
    // Applies one command of the game server.
    void onGameCommand(const std::string& command, const rt::Value& params);

    // The local player's buzz; true in every case (the buzz counts as made).
    bool buzz();
    // `answerId` is the chosen index of a four-choice question, -1 for a typed answer.
    void answer(const std::string& label, int answerId = -1);
    void sendChatMessage(const std::string& text);
    // "EXIT" (the player quits), "END" (with retry, to play again) or "ERROR".
    void closeGame(const std::string& reason = {}, bool retry = false);

    // Desks of the current list; null / empty after the disposal.
    PupitrePtr getPupitre(std::int32_t userId) const;
    int getNbPlayers() const;
    std::vector<PlayerPtr> getPlayers(bool excludeMe = false) const;
    std::vector<std::int32_t> getUserIdList(bool excludeMe = true) const;
    std::vector<std::string> getFuidList(bool excludeMe = true) const;
    void forEachPupitre(const std::function<void(Pupitre&)>& operation) const;
    // PRIVATE_GAME_URL with its first "$CODE" replaced by the game code.
    std::string gameCodeUrl() const;

    // (message, player, duration ms, type). With a player the text is that player's own words:
    // views show it as plain text, never as markup; only banner texts (no player) are markup.
    // The local chat line comes with no duration and an empty type (the view's defaults).
    rt::Signal<const std::string&, const PlayerPtr&, std::optional<double>, const std::string&>
        onMessageReceived;
    rt::Signal<State> onStateChanged;
    rt::Signal<> onQuestionStart;
    rt::Signal<> onQuestionInit;
    rt::Signal<bool> onOkToLeave;
    rt::Signal<double> onPenalty;
    rt::Signal<const AnswerResult&> onAnswerResult;
    rt::Signal<const PlayerPtr&> onNewPlayer;
    rt::Signal<std::int32_t, std::int32_t> onMasterStatus;  // (user id, level)
    rt::Signal<const PlayerPtr&> onPlayerDisconnected;
    rt::Signal<bool> onChatDisabled;
    rt::Signal<bool> onTextInput;  // hosted for the typed-answer box
    rt::Signal<double> onCountdown;

    const GameData& gameData() const { return gameData_; }
    // The game-server connection, for the views' own commands (abuse reports, host commands).
    IGameConnection& connection() const { return connection_; }
    double gameId() const { return gameId_; }
    const std::vector<PupitrePtr>& pupitres() const { return pupitres_; }
    const PupitrePtr& myPupitre() const { return myPupitre_; }
    State state() const { return state_; }
    int round() const { return round_; }
    int questOrder() const { return questOrder_; }
    const std::shared_ptr<Extract>& currentExtract() const { return currentExtract_; }
    const std::vector<std::shared_ptr<Extract>>& allExtracts() const { return allExtracts_; }
    GameChrono* chrono() const { return chrono_.get(); }
    const rt::Value& playlist() const { return playlist_; }
    const std::string& gameCode() const { return gameCode_; }
    std::int32_t masterUserId() const { return masterUserId_; }
    bool charged() const { return charged_; }
    bool canCloseGame() const { return canCloseGame_; }
    void setCanCloseGame(bool ok) { canCloseGame_ = ok; }
    bool isClosing() const { return isClosing_; }
    bool isEnded() const { return isEnded_; }
    bool hasWon() const { return hasWon_; }
    const std::optional<GameRewards>& rewards() const { return rewards_; }
    int correctAnswersCount() const { return correctAnswersCount_; }
    bool canBuzz() const { return canBuzz_; }
    bool answerSent() const { return answerSent_; }
    double maxBuzzTime() const { return maxBuzzTime_; }
    bool isDisposed() const { return disposed_; }

    // The local desk was disqualified: the game is over for the local player.
    void endForLocalPlayer() { isEnded_ = true; }

  private:
    // The server's game commands by name, each with its handler.
    using Commands = std::unordered_map<std::string_view, void (*)(LiveGame&, const rt::Value&)>;
    static const Commands& commands();
    void setAltAnswers(const rt::Value& params);
    void setScore(const rt::Value& params);
    struct PendingJudgement {
        std::uint32_t event;
        PupitrePtr desk;
        AnswerResult result;
        bool mine;
    };

    bool acceptState(State newState);
    void enterState(State state);
    void seat(PlayerPtr player);
    void removePlayer(const rt::Value& params);
    void initGame(const rt::Value& params);
    void startGame();
    void startRound(const rt::Value& params);
    void prepareRound();
    void initQuestion(const rt::Value& params);
    void startQuestion(const rt::Value& params);
    void handleBuzz(const BuzzNotice& notice);
    void handleAnswer(const AnswerResult& result);
    void applyJudgement(std::uint32_t event);
    // Every pending judgement, or only those of `desk`, lands now, oldest first.
    void flushJudgements(const PupitrePtr& desk = nullptr);
    void handleReveal(const rt::Value& params);
    void handleMessage(const GameMessage& message);
    void showGameMessage(const std::string& text, const std::string& type, double duration);
    void showPopupCommand(const rt::Value& params);
    void preloadStream(const rt::Value& params);
    void qualify(const rt::Value& params);
    void handleError(const rt::Value& params);
    void reportAndClose(const std::string& message, const std::string& title);
    void onRejoinFailed(const std::string& reason, const rt::Value& title);
    void endOfRoundMessages();
    void afterQuestionAchievements();
    void dispose();
    void send(const std::string& command, rt::Value params = rt::Value::object());
    double elapsed() const;

    GameData gameData_;
    IGameConnection& connection_;
    double gameId_ = -1;
    std::vector<PupitrePtr> pupitres_;
    PupitrePtr myPupitre_;
    State state_ = STATE_CREATED;
    int round_ = 0;
    int questOrder_ = 0;
    std::shared_ptr<Extract> currentExtract_;
    std::vector<std::shared_ptr<Extract>> allExtracts_;
    std::unique_ptr<GameChrono> chrono_;
    rt::Value playlist_ = rt::Value::null();
    std::string gameCode_;
    std::int32_t masterUserId_ = 0;
    bool charged_ = true;
    bool canCloseGame_ = true;
    bool isClosing_ = false;
    bool isEnded_ = false;
    bool hasWon_ = false;
    std::optional<GameRewards> rewards_;
    int correctAnswersCount_ = 0;
    bool canBuzz_ = false;
    bool answerSent_ = false;
    double maxBuzzTime_ = 0;

    std::uint32_t aliveInterval_ = 0;
    std::vector<PendingJudgement> judgements_;
    bool rejoinPending_ = false;
    bool errorReported_ = false;
    bool disposed_ = false;
    std::vector<rt::ScopedConnection> connectionListeners_;
    LiveGameBanner banner_{[this](const std::string& text, const std::string& type,
                                  double duration) { showGameMessage(text, type, duration); }};
    // Expires with the game, for replies that may come back after it is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // The game's delayed steps and its alive interval: dispose ends them.
    rt::Lifetime time_;
};

// The state's name, for test messages.
std::ostream& operator<<(std::ostream& out, LiveGame::State state);

}  // namespace velto
