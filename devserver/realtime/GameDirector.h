#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "realtime/QuestionBank.h"

namespace devserver {

// One live game of the development server: seats the players (the humans who joined and bot
// players), then runs the rounds, the questions, the bots' buzzes and answers, the judgement of
// everyone's answers, the scores, the qualifications, the duel and the results, by sending the
// game commands to the humans. Its next step waits either for its delay on the server's clock
// (playing mode) or for `step()` (scripted mode, for tests); the humans' own commands are
// answered at once in both modes. A scripted game keeps a clock of its own that only its steps
// move, each to the time it was due, so that its buzz times, chronos and penalties are the same
// in every run whatever the machine's load.
class GameDirector {
  public:
    // To one human: a game command and its payload.
    using Send =
        std::function<void(double userId, const std::string& command, const rt::Value& params)>;

    // Takes a game's price from a player's balance; false when they cannot pay it.
    using Charge = std::function<bool(double userId, const std::string& currency, int amount)>;
    // Adds a game's experience to a player's; returns the experience before it.
    using GainExperience = std::function<double(double userId, double gain)>;
    // Counts a finished game for a player; returns the games won before it.
    using CountGame = std::function<double(double userId, bool won)>;

    struct Options {
        double gameId = 1;
        std::string privateId;  // empty for a public game
        bool scripted = false;
        std::uint32_t seed = 1;
        std::string base;  // the server's address, for the extracts
        std::string playlistId = QuestionBank::PLAYLIST_ID;
        std::string playlistLbl = QuestionBank::PLAYLIST_LABEL;
        // Only a server in debug mode answers "getCorrectAnswer".
        bool debug = false;
        // Every bot's chance to answer right, from 0 to 1; below 0 each bot has its own.
        double botSkill = -1;
        Charge charge;
        // Without it every player comes with the experience of a new account.
        GainExperience gainExperience;
        // Without it every player comes with no game won.
        CountGame countGame;
    };
    // What a human's game costs them, taken when the game starts; no currency: free.
    struct Price {
        std::string currency;
        int amount = 0;
    };

    static constexpr int MAX_PLAYERS = 6;
    static constexpr int QUESTIONS_PER_ROUND = 3;
    static constexpr int DUEL_QUESTIONS = 5;
    static constexpr double DUEL_ENERGY = 100;
    static constexpr double DUEL_HIT = 35;
    static constexpr double DUEL_MISS = 20;
    static constexpr int POINTS = 3;
    static constexpr double TYPED_TIME = 20000;
    static constexpr double CHOICE_TIME = 15000;
    static constexpr double COUNTDOWN = 3000;
    static constexpr double MAX_BUZZ_TIME = 2000;
    // The head start every client's countdown is given (its DEFAULT_LAG setting).
    static constexpr double CLIENT_LAG = 500;
    static constexpr double ANSWER_TIME = 10000;
    // A wrong answer in the duel keeps the player from buzzing for this long.
    static constexpr double DUEL_PENALTY = 3000;
    // From the end of a question to its reveal.
    static constexpr double REVEAL_DELAY = 1500;
    // What the other players see of a right answer before the reveal.
    static constexpr const char* CORRECT_TOKEN = "[CORRECT]";

    GameDirector(Options options, Send send);

    // A human joining with their player record (`GamePlayerInfo`); false when the game has
    // started or is full. The first human of a private game is its master.
    bool seatHuman(const rt::Value& info, Price price);
    bool seatHuman(const rt::Value& info);
    // The human's connection is gone (they may come back) or they are back.
    void humanAway(double userId);
    void humanBack(double userId);
    // A command of a seated human ("buzz", "answer", "chat", "quit", "forceStartGame" ...).
    void onCommand(double userId, const std::string& command, const rt::Value& params);

    // The server's clock. Playing mode: the game's clock follows it and the pending step runs
    // once its time has come. Scripted mode: only the idle time is measured on it.
    void tick(double nowMs);
    // Scripted mode (also usable in playing mode): runs the pending step now, the scripted
    // clock moved on to the time it was due; false when there is none.
    bool step();
    // Scripted mode: the game's clock moves on by `ms` without running a step.
    void advance(double ms);
    // The game's clock (ms).
    double now() const { return now_; }
    // The pending step's name, empty when none.
    const std::string& pendingStep() const { return pending_.name; }

    double gameId() const { return options_.gameId; }
    const std::string& privateId() const { return options_.privateId; }
    const std::string& playlistId() const { return options_.playlistId; }
    bool isPrivate() const { return !options_.privateId.empty(); }
    bool scripted() const { return options_.scripted; }
    bool started() const { return started_; }
    bool finished() const { return finished_; }
    bool isSeated(double userId) const;
    bool hasFreeSeat() const;
    int round() const { return round_; }
    // Humans seated and not gone for good.
    int humansPresent() const;
    // On the server's clock.
    double lastActivity() const { return lastActivity_; }
    double score(double userId) const;
    // The right answer of the open question (for the debug command), empty when none.
    std::string correctAnswer() const;
    // A human who has the floor in a typed question: the question's id and how long they have
    // held the floor (ms on the director's clock). Empty when they are not answering.
    struct Floor {
        int questionId = 0;
        double heldFor = 0;
    };
    std::optional<Floor> floorOf(double userId) const;

  private:
    struct Seat {
        double userId = 0;
        std::string pseudo;
        rt::Value info;
        bool bot = false;
        bool present = true;  // a human's connection is there
        bool quit = false;
        bool inPlay = true;     // not disqualified
        double score = 0;       // of the round; energy in the duel
        int correct = 0;        // right answers in the game
        double skill = 0.5;     // a bot's chance to answer right
        bool notified = false;  // a human who has had their result
        Price price;
    };
    struct Pending {
        std::string name;
        double dueAt = 0;
        std::function<void()> run;
    };
    struct OpenQuestion {
        QuestionBank::Question q;
        bool open = false;
        bool running = false;  // buzzes and answers are taken
        double startedAt = 0;
        double totalTime = 0;
        double pausedAt = 0;
        double holder = 0;                      // who has the floor in a typed question
        double holderTime = 0;                  // their buzz time
        std::set<double> tried;                 // typed: had the floor (rounds 1 and 2)
        std::set<double> answered;              // choices: answered
        std::vector<double> botQueue;           // typed: the bots that will buzz, in order
        bool botsAnswered = false;              // choices
        std::map<double, double> penaltyUntil;  // duel: who may not buzz before when
    };

    void schedule(const std::string& name, double delay, std::function<void()> run);
    void toHumans(const std::string& command, const rt::Value& params);
    void toHuman(const Seat& seat, const std::string& command, const rt::Value& params);
    Seat* seatOf(double userId);
    const Seat* seatOf(double userId) const;
    std::vector<Seat*> inPlay();
    rt::Value playerList() const;

    void initGame();
    void fillWithBots(int upTo);
    void addBotStep();
    void startGame(int firstRound = 1);
    void startRound(int round);
    void startQuestion();
    // The announced first question of a round starts.
    void runQuestion();
    void queueBots();
    // No more buzzes nor answers: the countdown stops and the reveal follows.
    void closeQuestion();
    void sendJudgement(const Seat& seat, const rt::Value& result);
    // The game cannot go on with a single player left in it.
    void endIfAlone();
    // Draws the coming question and tells the humans to preload its extract.
    void prepareQuestion();
    void nextBot();
    void botBuzz(double botId);
    void botAnswer(double botId);
    void botsAnswerChoices();
    void grantFloor(double userId, double timeLeft);
    void judge(Seat& seat, const std::string& label, int answerId, double time);
    void afterWrongTypedAnswer();
    void endQuestion();
    void endRound();
    void qualify();
    void gameResult();
    void resultFor(Seat& seat, bool win);
    double timeLeft() const;
    // Whether the seat's buzz now is granted: the same rule for humans and bots.
    bool mayBuzz(const Seat& seat) const;
    // Until when a wrong answer in the duel keeps the seat from buzzing (0: it does not).
    double penaltyEnd(double userId) const;
    void humanBuzz(Seat& seat, const rt::Value& params);
    void humanAnswer(Seat& seat, const rt::Value& params);
    void leave(Seat& seat);
    int questionsInRound() const { return round_ == 3 ? DUEL_QUESTIONS : QUESTIONS_PER_ROUND; }
    bool duelOver() const;
    double masterId() const;

    Options options_;
    Send send_;
    std::mt19937 rng_;
    std::vector<Seat> seats_;
    Pending pending_;
    double now_ = 0;
    double serverNow_ = 0;
    double lastActivity_ = 0;
    bool initSent_ = false;
    bool started_ = false;
    bool finished_ = false;
    int round_ = 0;
    int questOrder_ = 0;
    int questionCount_ = 0;
    std::vector<int> usedTracks_;
    OpenQuestion question_;
    // The next question, drawn when its extract was announced for preloading.
    std::optional<QuestionBank::Question> prepared_;
    int nextBotId_ = 0;
};

}  // namespace devserver
