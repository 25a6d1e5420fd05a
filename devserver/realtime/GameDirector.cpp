/*
 * Runs one quiz game as a chain of timed steps: seats fill with humans and bots, then up to three
 * rounds of questions follow, the last a duel, with a qualification after each. A single step is
 * pending at a time and scheduling another replaces it, so a step has to arrange what comes next.
 * Players' commands enter through onCommand and may replace the pending step. Human and bot
 * answers meet in judge, which scores them and then closes or resumes the question. Once finished_
 * is set, no further step runs.
 */
#include "realtime/GameDirector.h"

#include <algorithm>
#include <cmath>

#include "ExperienceSteps.h"

namespace devserver {

namespace {

// Names and avatars are picked by the bot's number modulo 8, countries modulo 6, so changing a
// table's length means changing its modulus in fillWithBots too.
const char* const BOT_NAMES[] = {"Nova", "Rex", "Luz", "Ivo", "Tess", "Bram", "Kit", "Zoe"};
const char* const BOT_COUNTRIES[] = {"FR", "GB", "DE", "ES", "IT", "BE"};
// Each bot wears an avatar of its own (female for even numbers, as its gender), so that a
// game shows different players.
const char* const BOT_AVATARS[] = {
    R"({"style":{"0":"0","1":"0","2":"0","4":"0","3":"8","5":"0","6":"0","7":"1","8":"2","9":"2","10":"0","14":"0","15":"0","11":"7","12":"2","13":"2"},"species":"human","skin":18,"version":0,"sexe":"F"})",
    R"({"style":{"0":"0","1":"0","2":"3","4":"1","3":"4","5":"0","6":"0","7":"1","8":"1","9":"2","10":"2","14":"0","15":"0","11":"1","12":"1","13":"4"},"species":"human","skin":75,"version":0,"sexe":"M"})",
    R"({"style":{"0":"0","1":"0","2":"5","4":"2","3":"2","5":"0","6":"0","7":"3","8":"0","9":"1","10":"1","14":"0","15":"0","11":"3","12":"7","13":"0"},"species":"cat","skin":43,"version":0,"sexe":"F"})",
    R"({"style":{"0":"0","1":"0","2":"3","4":"4","3":"9","5":"0","6":"0","7":"0","8":"0","9":"0","10":"2","14":"0","15":"0","11":"0","12":"1","13":"1"},"species":"human","skin":83,"version":0,"sexe":"M"})",
    R"({"style":{"0":"0","1":"0","2":"5","4":"0","3":"6","5":"0","6":"0","7":"0","8":"0","9":"1","10":"2","14":"0","15":"0","11":"7","12":"2","13":"3"},"species":"human","skin":2,"version":0,"sexe":"F"})",
    R"({"style":{"0":"0","1":"0","2":"2","4":"1","3":"7","5":"0","6":"0","7":"2","8":"0","9":"2","10":"0","14":"0","15":"0","11":"7","12":"2","13":"0"},"species":"mars","skin":46,"version":0,"sexe":"M"})",
    R"({"style":{"0":"0","1":"0","2":"1","4":"4","3":"7","5":"0","6":"0","7":"1","8":"1","9":"0","10":"0","14":"0","15":"0","11":"2","12":"2","13":"0"},"species":"venus","skin":69,"version":0,"sexe":"F"})",
    R"({"style":{"0":"0","1":"0","2":"4","4":"4","3":"7","5":"0","6":"0","7":"0","8":"2","9":"0","10":"0","14":"0","15":"0","11":"3","12":"5","13":"0"},"species":"human","skin":64,"version":0,"sexe":"M"})",
};

std::string key(double userId) {
    return rt::Value::numberToString(userId);
}

// Describes a counter's progress between two multiples of step. The "step" sent is the next
// threshold, not the width: old 7, delta 4, step 10 gives floor 0, step 10, next 20, new 11 and,
// as 11 reaches 10, nbTokens 1. A delta that crosses several thresholds still gives 1. The step
// must not be 0.
rt::Value stat(double oldValue, double delta, double step) {
    double floor = std::floor(oldValue / step) * step;
    double next = floor + step;
    return rt::Value::object({{"old", oldValue},
                              {"new", oldValue + delta},
                              {"floor", floor},
                              {"step", next},
                              {"next", next + step},
                              {"delta", delta},
                              {"nbTokens", oldValue + delta >= next ? 1 : 0}});
}

}  // namespace

// The seed is read from options_, since the parameter has been moved from by then; this needs
// options_ declared before rng_. Bots' choices and question draws share this one generator, so
// adding a draw anywhere shifts the later ones for a given seed.
GameDirector::GameDirector(Options options, Send send)
    : options_(std::move(options)), send_(std::move(send)), rng_(options_.seed) {}

// ---- seats

GameDirector::Seat* GameDirector::seatOf(double userId) {
    for (Seat& s : seats_) {
        if (s.userId == userId) {
            return &s;
        }
    }
    return nullptr;
}

const GameDirector::Seat* GameDirector::seatOf(double userId) const {
    return const_cast<GameDirector*>(this)->seatOf(userId);
}

bool GameDirector::isSeated(double userId) const {
    return seatOf(userId) != nullptr;
}

bool GameDirector::hasFreeSeat() const {
    return static_cast<int>(seats_.size()) < MAX_PLAYERS;
}

// Uses the same test as toHuman: a human who is away but has not quit is not counted here, though
// their seat remains.
int GameDirector::humansPresent() const {
    int n = 0;
    for (const Seat& s : seats_) {
        n += !s.bot && s.present && !s.quit;
    }
    return n;
}

double GameDirector::score(double userId) const {
    const Seat* s = seatOf(userId);
    return s ? s->score : 0;
}

// The master is the first human in seat order. As leave erases seats before the start, the role
// then passes to the next human; 0 means no human is seated.
double GameDirector::masterId() const {
    for (const Seat& s : seats_) {
        if (!s.bot) {
            return s.userId;
        }
    }
    return 0;
}

// Gives pointers into seats_, so they must not be kept across a call that adds or erases seats. A
// human who quit a running game is still in play here until a qualification drops them, which is
// why callers test quit themselves.
std::vector<GameDirector::Seat*> GameDirector::inPlay() {
    std::vector<Seat*> out;
    for (Seat& s : seats_) {
        if (s.inPlay) {
            out.push_back(&s);
        }
    }
    return out;
}

rt::Value GameDirector::playerList() const {
    rt::Value list = rt::Value::array();
    for (const Seat& s : seats_) {
        list.push(s.info);
    }
    return list;
}

// A question is open from startQuestion until endQuestion, thus also during the delay after it
// closes; outside that span the result is empty.
std::string GameDirector::correctAnswer() const {
    return question_.open ? question_.q.correctAnswer() : std::string();
}

bool GameDirector::seatHuman(const rt::Value& info) {
    return seatHuman(info, Price{});
}

// A user who already has a seat is only marked present, whatever the state of the game, and keeps
// the earlier info and price. New users are refused once the game has started or finished, or when
// the seats are full.
bool GameDirector::seatHuman(const rt::Value& info, Price price) {
    double userId = info["AMFUserId"].toNumber();
    if (Seat* s = seatOf(userId)) {
        s->present = true;
        return true;
    }
    if (started_ || !hasFreeSeat() || finished_) {
        return false;
    }
    Seat seat;
    seat.userId = userId;
    seat.pseudo = info["pseudo"].toString();
    seat.info = info;
    seat.price = std::move(price);
    seats_.push_back(seat);
    lastActivity_ = serverNow_;
    // After initGame has gone out, a newcomer needs the whole picture and the others only the
    // addition. Before that, nothing is sent: the coming initGame lists everyone seated by then.
    if (initSent_) {
        rt::Value init = rt::Value::object({{"gameId", options_.gameId},
                                            {"playlistId", options_.playlistId},
                                            {"playlistLbl", options_.playlistLbl},
                                            {"players", playerList()}});
        if (isPrivate()) {
            init.set("privateId", options_.privateId);
        }
        const Seat& me = seats_.back();
        for (const Seat& s : seats_) {
            if (!s.bot && s.present && !s.quit && s.userId != userId) {
                toHuman(s, "addPlayer", info);
            }
        }
        toHuman(me, "initGame", init);
        if (isPrivate()) {
            toHuman(me, "setMasterStatus",
                    rt::Value::object({{"AMFUserId", masterId()}, {"level", 1}}));
        }
    } else if (seats_.size() == 1) {
        // The client builds its game screen once the room is joined: the game starts a moment
        // later.
        schedule("initGame", 300, [this] { initGame(); });
    }
    return true;
}

// The seat, score and place in the round are kept; toHuman merely skips the player until they
// return.
void GameDirector::humanAway(double userId) {
    if (Seat* s = seatOf(userId); s && !s->bot) {
        s->present = false;
        lastActivity_ = serverNow_;
    }
}

void GameDirector::humanBack(double userId) {
    Seat* s = seatOf(userId);
    if (!s || s->bot) {
        return;
    }
    s->present = true;
    // Also undoes a quit made during the game, as the seat was kept. The player then gets the game
    // id and the scores of those still in play, not the current question.
    s->quit = false;
    lastActivity_ = serverNow_;
    toHuman(*s, "setGameId", options_.gameId);
    for (const Seat& other : seats_) {
        if (other.inPlay) {
            toHuman(*s, "setScore",
                    rt::Value::object({{"AMFUserId", other.userId}, {"score", other.score}}));
        }
    }
}

// upTo is the total number of seats wanted, humans included, and is capped at MAX_PLAYERS. The
// number n settles a bot's traits: n = 5 gives user id 900006, the name Bram, country BE, gender
// M, level 3 + 35 % 25 = 13 and, with no skill set in the options, 0.35 + 0.1 * 1 = 0.45.
void GameDirector::fillWithBots(int upTo) {
    while (static_cast<int>(seats_.size()) < std::min(upTo, MAX_PLAYERS)) {
        int n = nextBotId_++;
        Seat bot;
        bot.bot = true;
        bot.userId = 900001 + n;
        std::string name = BOT_NAMES[n % 8];
        bot.pseudo = key(bot.userId) + name;
        bot.skill = options_.botSkill >= 0 ? options_.botSkill : 0.35 + 0.1 * (n % 4);
        bot.present = false;
        bot.info = rt::Value::object(
            {{"AMFUserId", bot.userId},
             {"pseudo", bot.pseudo},
             {"level", 3 + (n * 7) % 25},
             {"country", BOT_COUNTRIES[n % 6]},
             {"gender", n % 2 == 0 ? "F" : "M"},
             {"mobile", "false"},
             {"avatarProps", *rt::Value::parseJson(BOT_AVATARS[n % 8])},
             {"fuid", rt::Value::null()},
             {"stats", rt::Value::object({{"nbGamesWon", 2 + n}, {"nbKoGiven", n}})}});
        seats_.push_back(bot);
        // Bots seated before initGame is sent are part of its player list, so they need no
        // announcement of their own.
        if (initSent_) {
            toHumans("addPlayer", seats_.back().info);
        }
    }
}

// ---- sending and timing

void GameDirector::toHuman(const Seat& seat, const std::string& command, const rt::Value& params) {
    if (!seat.bot && seat.present && !seat.quit) {
        send_(seat.userId, command, params);
    }
}

void GameDirector::toHumans(const std::string& command, const rt::Value& params) {
    for (const Seat& s : seats_) {
        toHuman(s, command, params);
    }
}

// There is no queue: whatever was pending is dropped. A buzz relies on this to cancel a bot's
// planned buzz or the timeout, and an answer to cancel the answer timeout. The delay counts from
// now_, the game's own clock.
void GameDirector::schedule(const std::string& name, double delay, std::function<void()> run) {
    pending_ = Pending{name, now_ + delay, std::move(run)};
}

void GameDirector::tick(double nowMs) {
    // The server's time is kept even for a scripted game, because lastActivity_ is stamped with
    // it; the game's own clock then moves only through step and advance.
    serverNow_ = nowMs;
    if (options_.scripted) {
        return;
    }
    now_ = nowMs;
    if (pending_.run && now_ >= pending_.dueAt) {
        step();
    }
}

bool GameDirector::step() {
    if (!pending_.run || finished_) {
        return false;
    }
    // The slot is emptied before the step runs, since the step usually schedules its successor
    // there; clearing it afterwards would wipe that out and stop the game.
    Pending p = std::move(pending_);
    pending_ = Pending{};
    // A scripted game jumps straight to the step's due time. The max keeps the clock from running
    // backwards when advance has already gone past it.
    if (options_.scripted) {
        now_ = std::max(now_, p.dueAt);
    }
    p.run();
    return true;
}

void GameDirector::advance(double ms) {
    if (options_.scripted && ms > 0) {
        now_ += ms;
    }
}

// Tells which question the user has the floor on and for how long. The number is the one
// startQuestion passes to the question's record. Nobody holds the floor on a choice question, and
// a holder of 0 stands for no one, so user id 0 is turned away.
std::optional<GameDirector::Floor> GameDirector::floorOf(double userId) const {
    if (!question_.running || question_.q.choices || userId == 0 || question_.holder != userId) {
        return std::nullopt;
    }
    return Floor{500 + questionCount_, std::max(now_ - question_.pausedAt, 0.0)};
}

// Clamped at both ends: while startedAt still lies ahead, during a countdown, the full time is
// left. While someone has the floor this value goes on falling; judge gives the time back
// afterwards.
double GameDirector::timeLeft() const {
    double left = question_.startedAt + question_.totalTime - now_;
    return std::clamp(left, 0.0, question_.totalTime);
}

// ---- the game

void GameDirector::initGame() {
    // These bots are seated while initSent_ is still false, so that they arrive inside the list
    // below.
    if (!isPrivate()) {
        fillWithBots(3);
    }
    initSent_ = true;
    rt::Value init = rt::Value::object({{"gameId", options_.gameId},
                                        {"playlistId", options_.playlistId},
                                        {"playlistLbl", options_.playlistLbl},
                                        {"players", playerList()}});
    if (isPrivate()) {
        init.set("privateId", options_.privateId);
    }
    toHumans("initGame", init);
    toHumans("okToLeave", rt::Value::object({{"ok", true}}));
    if (isPrivate()) {
        toHumans("setMasterStatus", rt::Value::object({{"AMFUserId", masterId()}, {"level", 1}}));
        // Nothing is scheduled for a private game: it waits for the master to force the start or
        // switch to a public game.
        return;
    }
    schedule("addPlayer", 1500, [this] { addBotStep(); });
}

// Adds one bot per step, 1500 ms apart, which leaves room for humans to join in between. When the
// last seat is taken, the start is scheduled instead.
void GameDirector::addBotStep() {
    if (started_) {
        return;
    }
    fillWithBots(static_cast<int>(seats_.size()) + 1);
    if (hasFreeSeat()) {
        schedule("addPlayer", 1500, [this] { addBotStep(); });
    } else {
        schedule("startGame", 2000, [this] { startGame(); });
    }
}

void GameDirector::startGame(int firstRound) {
    if (started_) {
        return;
    }
    started_ = true;
    toHumans("startGame", rt::Value::object());
    // Each player pays as they came in: nothing for a free game, else the price is taken now.
    for (Seat& s : seats_) {
        if (s.bot || s.quit) {
            continue;
        }
        // Without a price or a charge callback, or when the callback returns false, the player is
        // told "N" and still plays. The started_ check above keeps anyone from being charged
        // twice.
        bool charged = !s.price.currency.empty() && options_.charge &&
                       options_.charge(s.userId, s.price.currency, s.price.amount);
        toHuman(s, "setCharged", charged ? "Y" : "N");
    }
    toHumans("okToLeave", rt::Value::object({{"ok", false}}));
    schedule("startRound", 2000, [this, firstRound] { startRound(firstRound); });
}

void GameDirector::startRound(int round) {
    round_ = round;
    // Must be reset before prepareQuestion, which works out the kind of question from the order to
    // come. Scores restart with each round, while the count of right answers carries on through
    // the game and later breaks ties.
    questOrder_ = 0;
    for (Seat* s : inPlay()) {
        s->score = round == 3 ? DUEL_ENERGY : 0;
    }
    toHumans("startRound", round);
    prepareQuestion();
    schedule("question", 3000, [this] { startQuestion(); });
}

void GameDirector::prepareQuestion() {
    // The second question of rounds 1 and 2 offers choices; the others are typed. The + 1 is there
    // because startQuestion raises questOrder_ only later, and both places have to agree or the
    // preloaded question is thrown away.
    bool choices = round_ < 3 && questOrder_ + 1 == 2;
    prepared_ = QuestionBank::draw(rng_, usedTracks_, choices,
                                   QuestionBank::playlistTracks(options_.playlistId));
    // The next extract goes ahead of its question, so that it can start at once.
    toHumans("preloadStream",
             rt::Value::object({{"url", QuestionBank::extractUrl(prepared_->track, options_.base)},
                                {"extractId", prepared_->track.extractId},
                                {"bufferSize", 3000}}));
}

void GameDirector::startQuestion() {
    ++questOrder_;
    ++questionCount_;
    bool choices = round_ < 3 && questOrder_ == 2;
    question_ = OpenQuestion{};
    // The prepared question is used only if it is of the kind now due; otherwise a new one is
    // drawn, whose extract was not preloaded.
    question_.q = prepared_ && prepared_->choices == choices
                      ? *prepared_
                      : QuestionBank::draw(rng_, usedTracks_, choices,
                                           QuestionBank::playlistTracks(options_.playlistId));
    prepared_.reset();
    question_.open = true;
    question_.totalTime = choices ? CHOICE_TIME : TYPED_TIME;
    // A typed question's clock starts after the countdown, so startedAt lies in the future until
    // then. For a round's first question runQuestion sets it again.
    question_.startedAt = now_ + (choices ? 0 : COUNTDOWN);
    toHumans("initQuestion", QuestionBank::record(question_.q, questOrder_, questionsInRound(),
                                                  500 + questionCount_, options_.base));
    if (choices) {
        question_.running = true;
        toHumans("startQuestion", rt::Value::object({{"totalTime", CHOICE_TIME}}));
        rt::Value labels = rt::Value::array();
        for (const auto& a : question_.q.altAnswers) {
            labels.push(a);
        }
        toHumans("altAnswers", labels);
        // The choices' time runs from the moment they show.
        toHumans("startChrono", CHOICE_TIME);
        schedule("botsAnswer", 5000, [this] { botsAnswerChoices(); });
        return;
    }
    if (questOrder_ == 1) {
        // A round's first question is announced, then started when the announcement is over.
        toHumans("startCountdown", COUNTDOWN);
        schedule("startQuestion", COUNTDOWN, [this] { runQuestion(); });
        return;
    }
    // Unlike a round's first question, this one runs at once, countdown included: a buzz is
    // accepted already, with the full time left by the server's clock.
    question_.running = true;
    toHumans("startQuestion", rt::Value::object({{"countdown", COUNTDOWN},
                                                 {"totalTime", TYPED_TIME},
                                                 {"maxBuzzTime", MAX_BUZZ_TIME}}));
    queueBots();
}

void GameDirector::runQuestion() {
    // Until this point running is false, so buzzes made during the announcement are refused. The
    // clock is set to the real start.
    question_.running = true;
    question_.startedAt = now_;
    toHumans("startQuestion",
             rt::Value::object({{"totalTime", TYPED_TIME}, {"maxBuzzTime", MAX_BUZZ_TIME}}));
    queueBots();
}

// Each bot in play has an 80% chance of trying this question at all; the shuffle then settles who
// goes first.
void GameDirector::queueBots() {
    for (Seat* s : inPlay()) {
        if (s->bot && std::bernoulli_distribution(0.8)(rng_)) {
            question_.botQueue.push_back(s->userId);
        }
    }
    std::shuffle(question_.botQueue.begin(), question_.botQueue.end(), rng_);
    nextBot();
}

// Takes bots off the queue until one can buzz in time and schedules that one alone; bots that have
// left play, already tried or would be too late are dropped. With the queue empty, the end of the
// question's time is scheduled, so the question closes even if nobody buzzes.
void GameDirector::nextBot() {
    while (!question_.botQueue.empty()) {
        double id = question_.botQueue.front();
        question_.botQueue.erase(question_.botQueue.begin());
        Seat* bot = seatOf(id);
        if (!bot || !bot->inPlay || question_.tried.count(id)) {
            continue;
        }
        // The draw counts from the question's start, not from now. With the start 3000 ms ahead
        // and a draw of 4000, the wait is 7000; resumed 6000 ms after the start, the same draw
        // gives -2000, which is raised to 500 when scheduling.
        double wait =
            question_.startedAt - now_ + std::uniform_real_distribution<double>(2000, 7000)(rng_);
        // A bot under a penalty buzzes once it is over, as a player would.
        wait = std::max(wait, penaltyEnd(id) - now_);
        if (wait < timeLeft()) {
            schedule("botBuzz", std::max(wait, 500.0), [this, id] { botBuzz(id); });
            return;
        }
    }
    // While the start lies ahead, timeLeft is capped at the total, so the remaining countdown has
    // to be added.
    schedule("timeout", std::max(question_.startedAt - now_, 0.0) + timeLeft(),
             [this] { closeQuestion(); });
}

// Gives a player the floor with the time left that they saw. The caller must schedule what ends
// it, an answer or a timeout, as nothing here does.
void GameDirector::grantFloor(double userId, double left) {
    question_.holder = userId;
    // The question's clock stands still while someone has the floor, at the time they saw.
    question_.startedAt = now_ + left - question_.totalTime;
    question_.pausedAt = now_;
    question_.holderTime = question_.totalTime - left;
    toHumans("onBuzz", rt::Value::object({{"AMFUserId", userId},
                                          {"buzzType", "strong"},
                                          {"time", question_.totalTime - left},
                                          {"timeLeft", left},
                                          {"pauseTime", 0}}));
    toHumans("pauseChrono", left);
    // The others wait while someone has the floor.
    for (Seat* s : inPlay()) {
        if (s->userId != userId) {
            toHuman(*s, "setState", "inactive");
        }
    }
}

void GameDirector::botBuzz(double botId) {
    const Seat* bot = seatOf(botId);
    // The state may have changed since this was planned; going on to the next bot keeps a step
    // pending, without which the question would never end.
    if (!bot || !mayBuzz(*bot)) {
        nextBot();
        return;
    }
    grantFloor(botId, timeLeft());
    schedule("botAnswer", 2500, [this, botId] { botAnswer(botId); });
}

void GameDirector::botAnswer(double botId) {
    Seat* bot = seatOf(botId);
    if (!bot || question_.holder != botId) {
        nextBot();
        return;
    }
    bool right = std::bernoulli_distribution(bot->skill)(rng_);
    std::string label = question_.q.correctAnswer();
    if (!right) {
        const auto& all = QuestionBank::tracks();
        const auto& other = all[(question_.q.track.trackId + 3) % all.size()];
        label = question_.q.questType == 1 ? other.artist : other.title;
    }
    judge(*bot, label, -1, question_.holderTime);
}

void GameDirector::botsAnswerChoices() {
    // The bots answer together, 5000 ms after the choices show, skipping those already counted.
    question_.botsAnswered = true;
    for (Seat* s : inPlay()) {
        if (!s->bot || question_.answered.count(s->userId)) {
            continue;
        }
        int id = question_.q.correctAnswerId;
        if (!std::bernoulli_distribution(s->skill)(rng_)) {
            // The offset of 1 to 3 never comes back to the right choice: with 3 correct and a draw
            // of 2, (3 + 1 + 2) % 4 is 2. It relies on four choices.
            id = (id + 1 + std::uniform_int_distribution<int>(0, 2)(rng_)) % 4;
        }
        judge(*s, question_.q.altAnswers[id], id, question_.totalTime - timeLeft());
    }
    // The last bot's answer may have closed the question inside the loop; scheduling a timeout
    // then would replace the pending endQuestion and stall the game.
    if (question_.running) {
        schedule("timeout", timeLeft(), [this] { closeQuestion(); });
    }
}

// Scores one answer, human or bot, and decides how the question goes on. In rounds 1 and 2 a right
// answer earns POINTS and a wrong one costs nothing; in the duel a miss costs the player DUEL_MISS
// and a right answer takes DUEL_HIT from the opponent. An answerId below 0 on a choice question
// means the label is compared instead.
void GameDirector::judge(Seat& seat, const std::string& label, int answerId, double time) {
    const bool choices = question_.q.choices;
    bool success = choices
                       ? (answerId >= 0 ? answerId == question_.q.correctAnswerId
                                        : QuestionBank::matches(label, question_.q.correctAnswer()))
                       : QuestionBank::matches(label, question_.q.correctAnswer());
    Seat* opponent = nullptr;
    if (round_ == 3) {
        for (Seat* s : inPlay()) {
            if (s != &seat) {
                opponent = s;
            }
        }
    }
    if (round_ == 3) {
        if (!success) {
            seat.score = std::max(0.0, seat.score - DUEL_MISS);
        }
    } else if (success) {
        seat.score += POINTS;
    }
    if (success) {
        ++seat.correct;
    }
    rt::Value result = rt::Value::object({{"AMFUserId", seat.userId},
                                          {"label", label},
                                          {"success", success},
                                          {"time", time},
                                          {"score", seat.score}});
    // A typed question survives a wrong answer, except in the duel when the miss has used up the
    // player's energy.
    bool goesOn = !choices && !success && !(round_ == 3 && seat.score <= 0);
    if (!choices) {
        // Gives back the time spent on the floor: paused at 10000 and judged at 12500, the start
        // moves 2500 later and timeLeft is again what it was at the buzz. This has to come before
        // resumeTime is read.
        question_.startedAt += now_ - question_.pausedAt;
    }
    if (goesOn && round_ < 3) {
        result.set("resumeTime", timeLeft());
    }
    if (goesOn && round_ == 3) {
        result.set("penalty", DUEL_PENALTY);
        question_.penaltyUntil[seat.userId] = now_ + DUEL_PENALTY;
    }
    sendJudgement(seat, result);
    if (round_ == 3 && success && opponent) {
        opponent->score = std::max(0.0, opponent->score - DUEL_HIT);
        toHumans("setScore", rt::Value::object({{"AMFUserId", opponent->userId},
                                                {"score", opponent->score},
                                                {"value", -DUEL_HIT},
                                                {"label", "PUNCH"}}));
    }

    // A choice question closes early once everyone in play has answered, counting humans who quit
    // as done; until then the step already pending stays in place.
    if (choices) {
        question_.answered.insert(seat.userId);
        bool all = true;
        for (Seat* s : inPlay()) {
            all = all && (question_.answered.count(s->userId) || (!s->bot && s->quit));
        }
        if (all) {
            closeQuestion();
        }
        return;
    }
    // The floor must be freed before the question goes on, or mayBuzz would refuse everyone.
    question_.holder = 0;
    if (success || duelOver()) {
        closeQuestion();
        return;
    }
    if (round_ == 3) {
        // In the duel both may try again within the same question: the countdown goes on
        // from where it stood.
        toHumans("setState", "buzz_time");
        toHumans("resumeChrono", rt::Value::object());
        toHumans("adjustChrono", timeLeft());
        // tried is not used in the duel, so a bot is put back in the queue; its penalty, if any,
        // is respected by nextBot.
        for (Seat* s : inPlay()) {
            if (s->bot) {
                question_.botQueue.push_back(s->userId);
            }
        }
    } else {
        question_.tried.insert(seat.userId);
    }
    afterWrongTypedAnswer();
}

// Closes the question when nobody in play can try again; otherwise nextBot schedules the next buzz
// or the timeout. As tried stays empty in the duel, only quitting can count there.
void GameDirector::afterWrongTypedAnswer() {
    bool everyoneTried = true;
    for (Seat* s : inPlay()) {
        everyoneTried = everyoneTried && (question_.tried.count(s->userId) || (!s->bot && s->quit));
    }
    if (everyoneTried) {
        closeQuestion();
    } else {
        nextBot();
    }
}

bool GameDirector::duelOver() const {
    if (round_ != 3) {
        return false;
    }
    for (const Seat& s : seats_) {
        if (s.inPlay && s.score <= 0) {
            return true;
        }
    }
    return false;
}

void GameDirector::sendJudgement(const Seat& seat, const rt::Value& result) {
    const bool success = result["success"].toBoolean();
    for (const Seat& s : seats_) {
        // A right answer is shown to the others only as right: the text waits for the reveal.
        if (success && s.userId != seat.userId) {
            rt::Value hidden = result.clone();
            hidden.set("label", CORRECT_TOKEN);
            toHuman(s, "onAnswer", hidden);
        } else {
            toHuman(s, "onAnswer", result);
        }
    }
}

void GameDirector::closeQuestion() {
    // Only the first call has an effect, so the end is not scheduled twice. The question stays
    // open, with its answer unsaid, until endQuestion runs REVEAL_DELAY later.
    if (!question_.running) {
        return;
    }
    question_.running = false;
    question_.holder = 0;
    toHumans("stopChrono", rt::Value::object());
    toHumans("setState", "end_question");
    schedule("endQuestion", REVEAL_DELAY, [this] { endQuestion(); });
}

void GameDirector::endQuestion() {
    question_.open = false;
    question_.running = false;
    question_.holder = 0;
    std::vector<Seat*> ranked = inPlay();
    // Equal scores keep their seat order and still get different ranks.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Seat* a, const Seat* b) { return a->score > b->score; });
    rt::Value results = rt::Value::array();
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        results.push(rt::Value::object({{"AMFUserId", ranked[i]->userId},
                                        {"rank", static_cast<int>(i) + 1},
                                        {"score", ranked[i]->score}}));
    }
    toHumans("result", results);
    toHumans("reveal", rt::Value::object({{"correctAnswer", question_.q.correctAnswer()},
                                          {"correctAnswerId", question_.q.correctAnswerId}}));
    if (duelOver() || questOrder_ >= questionsInRound()) {
        schedule("endRound", 7000, [this] { endRound(); });
    } else {
        // Prepared now, so that the extract can load during the 7000 ms of the reveal. A duel can
        // end before its questions run out, when a player has no energy left.
        prepareQuestion();
        schedule("question", 7000, [this] { startQuestion(); });
    }
}

void GameDirector::endRound() {
    toHumans("setState", "end_round");
    schedule("qualify", 3000, [this] { qualify(); });
}

void GameDirector::qualify() {
    std::vector<Seat*> ranked = inPlay();
    std::stable_sort(ranked.begin(), ranked.end(), [](const Seat* a, const Seat* b) {
        return a->score != b->score ? a->score > b->score : a->correct > b->correct;
    });
    int n = static_cast<int>(ranked.size());
    // Round 1 keeps all but two players, within 2 and 4: six leave 4, five leave 3, three leave 2.
    // Round 2 keeps two for the duel and round 3 the winner. The next line guards against keeping
    // more players than there are.
    int keep = round_ == 1 ? std::min(4, std::max(2, n - 2)) : round_ == 2 ? 2 : 1;
    keep = std::min(keep, n);
    rt::Value qualified = rt::Value::object();
    for (int i = 0; i < keep; ++i) {
        qualified.set(key(ranked[i]->userId), true);
    }
    toHumans("setQualifiedList", qualified);
    bool humanLeft = false;
    for (int i = 0; i < n; ++i) {
        Seat& s = *ranked[i];
        if (i >= keep) {
            s.inPlay = false;
            if (!s.bot) {
                // Eliminated humans get their result right away, and resultFor marks them so that
                // gameResult does not count them again.
                resultFor(s, false);
            }
        } else if (!s.bot) {
            humanLeft = true;
        }
    }
    if (!humanLeft) {
        // Nobody to play for: the bots do not finish a game among themselves.
        finished_ = true;
        pending_ = Pending{};
        return;
    }
    if (round_ < 3) {
        int next = round_ + 1;
        schedule("startRound", 5000, [this, next] { startRound(next); });
    } else {
        schedule("gameResult", 2000, [this] { gameResult(); });
    }
}

// Reached after the duel's qualification, when inPlay holds for the winner alone.
void GameDirector::gameResult() {
    for (Seat& s : seats_) {
        if (!s.bot && !s.notified) {
            resultFor(s, s.inPlay);
        }
    }
    finished_ = true;
}

void GameDirector::resultFor(Seat& seat, bool win) {
    seat.notified = true;
    // The victories are the server's own count, never what the player's login claims.
    double won = options_.countGame ? options_.countGame(seat.userId, win) : 0;
    // A winner with 4 right answers gains 50 + 100 + 100 = 250, a loser with the same answers 150.
    double xpGain = 50 + 25.0 * seat.correct + (win ? 100 : 0);
    // The experience is the server's own, never what the player's login claims.
    double xp = options_.gainExperience ? options_.gainExperience(seat.userId, xpGain)
                                        : ExperienceSteps::START;
    double level = std::max(1, ExperienceSteps::levelOf(xp));
    toHuman(seat, "gameResult",
            rt::Value::object({{"win", win},
                               {"answers", stat(0, seat.correct, 10)},
                               {"velto", stat(100 * level, 10.0 * seat.correct, 500)},
                               {"victories", stat(won, win ? 1 : 0, 10)},
                               {"xp", ExperienceSteps::stat(xp, xpGain)}}));
}

// ---- the humans' commands

void GameDirector::onCommand(double userId, const std::string& command, const rt::Value& params) {
    // Commands from users without a seat, or naming a bot's id, are dropped before they count as
    // activity.
    Seat* seat = seatOf(userId);
    if (!seat || seat->bot) {
        return;
    }
    lastActivity_ = serverNow_;
    if (command == "buzz") {
        humanBuzz(*seat, params);
    } else if (command == "answer") {
        humanAnswer(*seat, params);
    } else if (command == "chat") {
        std::string text = params["text"].isString() ? std::string(params["text"].asString()) : "";
        // The limit is in bytes. A longer message is dropped whole, whereas humanAnswer cuts a
        // long answer short.
        if (text.empty() || text.size() > 200) {
            return;
        }
        for (const Seat& s : seats_) {
            if (s.userId != userId) {
                toHuman(s, "messageReceived",
                        rt::Value::object({{"message", text},
                                           {"sender", userId},
                                           {"type", "NORMAL"},
                                           {"duration", 5000}}));
            }
        }
    } else if (command == "quit") {
        leave(*seat);
    } else if (command == "forceStartGame") {
        // A public game can be forced by any seated human, a private one by its master alone.
        // Scheduling the start replaces the pending step that adds bots, and asking again before
        // it runs pushes it back to another 1000 ms.
        if (!started_ && initSent_ && (!isPrivate() || userId == masterId())) {
            // In debug mode the game may open on round 2 or the duel, seated as they are: never
            // with more players than that round plays with.
            int phase = options_.debug ? std::clamp(params["phase"].toInt(), 1, 3) : 1;
            int seats = phase == 3 ? 2 : phase == 2 ? 4 : isPrivate() ? 4 : MAX_PLAYERS;
            if (phase == 1 || static_cast<int>(seats_.size()) <= seats) {
                fillWithBots(seats);
                schedule("startGame", 1000, [this, phase] { startGame(phase); });
            }
        }
    } else if (command == "switchToPublicGame") {
        if (!started_ && initSent_ && isPrivate() && userId == masterId()) {
            options_.privateId.clear();
            // All free seats go to bots at once, so the game starts without the gradual filling of
            // an ordinary public game.
            fillWithBots(MAX_PLAYERS);
            schedule("startGame", 1000, [this] { startGame(); });
        }
    } else if (command == "getCorrectAnswer") {
        if (options_.debug && question_.open) {
            toHuman(*seat, "messageReceived",
                    rt::Value::object({{"message", question_.q.correctAnswer()},
                                       {"type", "DEBUG"},
                                       {"duration", 3000}}));
        }
    }
}

double GameDirector::penaltyEnd(double userId) const {
    auto penalty = question_.penaltyUntil.find(userId);
    return penalty == question_.penaltyUntil.end() ? 0 : penalty->second;
}

// The rule shared by humans and bots: a typed question is running, nobody has the floor and the
// player is still in play. In rounds 1 and 2 one wrong answer shuts a player out of the question;
// in the duel only the penalty holds them back.
bool GameDirector::mayBuzz(const Seat& seat) const {
    return question_.running && !question_.q.choices && question_.holder == 0 && seat.inPlay &&
           now_ >= penaltyEnd(seat.userId) && (round_ == 3 || !question_.tried.count(seat.userId));
}

void GameDirector::humanBuzz(Seat& seat, const rt::Value& params) {
    double left = timeLeft();
    if (params["clientTimeLeft"].isNumber()) {
        // The client counts down from the total plus its lag: read without it, a buzz in the
        // question's first half second would be timed at 0.
        left =
            std::clamp(params["clientTimeLeft"].asNumber() - CLIENT_LAG, 0.0, question_.totalTime);
    }
    if (!mayBuzz(seat)) {
        // A refused buzz is answered to this player alone as "soft" and changes nothing in the
        // question.
        toHuman(seat, "onBuzz",
                rt::Value::object({{"AMFUserId", seat.userId},
                                   {"buzzType", "soft"},
                                   {"time", question_.totalTime - left},
                                   {"timeLeft", left},
                                   {"pauseTime", 0}}));
        return;
    }
    grantFloor(seat.userId, left);
    double id = seat.userId;
    // Replaces any planned bot buzz or timeout. If no answer comes in time, an empty one is
    // judged, which frees the floor. The seat is looked up again by id, as a reference might no
    // longer be valid by then.
    schedule("answerTimeout", ANSWER_TIME, [this, id] {
        if (Seat* s = seatOf(id); s && question_.holder == id) {
            judge(*s, "", -1, question_.holderTime);
        }
    });
}

void GameDirector::humanAnswer(Seat& seat, const rt::Value& params) {
    if (!question_.running || !seat.inPlay) {
        return;
    }
    std::string label =
        params["answerLabel"].isString() ? std::string(params["answerLabel"].asString()) : "";
    if (label.size() > 200) {
        label.resize(200);
    }
    int answerId = params["answerId"].isNumber() ? params["answerId"].toInt() : -1;
    if (question_.q.choices) {
        // Only the first answer to a choice question counts. Ids above 3 are dropped, while a
        // missing id becomes -1 and leaves the label to decide.
        if (question_.answered.count(seat.userId) || answerId > 3) {
            return;
        }
        // The client's own time is only passed on in the result; the points do not depend on it.
        double time = params["clientTime"].isNumber() ? params["clientTime"].asNumber() : 0;
        judge(seat, label, answerId, time);
        return;
    }
    if (question_.holder != seat.userId) {
        return;
    }
    judge(seat, label, -1, question_.holderTime);
}

void GameDirector::leave(Seat& seat) {
    if (!started_) {
        // The id is copied first because seat refers to an element of seats_, which the erase
        // overwrites or destroys.
        double id = seat.userId;
        seats_.erase(std::remove_if(seats_.begin(), seats_.end(),
                                    [id](const Seat& s) { return s.userId == id; }),
                     seats_.end());
        toHumans("removePlayer", rt::Value::object({{"AMFUserId", id}}));
        if (humansPresent() == 0) {
            finished_ = true;
            pending_ = Pending{};
        }
        return;
    }
    // Once started, the seat is kept so that scores and rankings still hold. If the player had the
    // floor, the pending answer timeout judges them and the question moves on.
    seat.quit = true;
    seat.present = false;
    if (humansPresent() == 0) {
        finished_ = true;
        pending_ = Pending{};
        return;
    }
    endIfAlone();
}

void GameDirector::endIfAlone() {
    if (!started_ || finished_) {
        return;
    }
    std::vector<Seat*> left;
    for (Seat* s : inPlay()) {
        if (s->bot || !s->quit) {
            left.push_back(s);
        }
    }
    // Bots count as opponents, so a human facing at least one bot plays on; only a single human
    // left in play ends the game here.
    if (left.size() != 1 || left[0]->bot) {
        return;
    }
    // Nobody left to play against: the game is over without a result.
    toHuman(*left[0], "stopChrono", rt::Value::object());
    toHuman(*left[0], "setState", "end_game");
    left[0]->notified = true;
    finished_ = true;
    pending_ = Pending{};
}

}  // namespace devserver
