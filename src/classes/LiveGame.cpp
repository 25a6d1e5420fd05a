/*
 * Runs the client's side of one game, from seating the players to the return home. Server commands
 * are looked up by name in a shared table and change desks, question, scores or state. State
 * changes go through setState, which asks acceptState, runs the entry actions and then tells the
 * listeners. Player actions check the state, send a command and may move the state on before the
 * server replies. Answer judgements wait briefly in judgements_ and are applied early when a
 * reveal or a newer score needs them. Disposal is final, and closeGame does it before the way home
 * starts.
 */
#include "classes/LiveGame.h"

#include "platform/core/Markup.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "classes/GameAchievements.h"
#include "classes/IDialogs.h"
#include "classes/IRootLayer.h"
#include "classes/Navigation.h"
#include "classes/Payload.h"
#include "classes/Player.h"
#include "classes/SFSBuddy.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/ads/AdsAPI.h"
#include "classes/apprate/RateAPI.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/ILaunchInfo.h"
#include "utils/IReports.h"
#include "utils/IWatchdog.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {

namespace {

// Does not own the game. The constructor points it at the newest game, and a game clears it only
// if it is still the one named here, so an older game destroyed late cannot wipe a newer one.
LiveGame* currentGame = nullptr;

void track(const std::string& page) {
    TrackerAPI::trackPageview("play", page);
}

void sendReport(const std::string& type, std::function<void(const rt::Value&)> done) {
    Reports::get().send(type, std::move(done));
}

void unlockAchievement(const std::string& id, int level) {
    AchievementManager::unlock(id, level);
}

}  // namespace

LiveGame* LiveGame::instance() {
    return currentGame;
}

LiveGame::LiveGame(GameData gameData, IGameConnection& connection)
    : gameData_(std::move(gameData)), connection_(connection) {
    currentGame = this;
    chrono_ = std::make_unique<GameChrono>();
    chrono_->onEvent.add(
        [this](const std::string& event) {
            // The local player's time ran out.
            if (event == GameChrono::EVENT_COMPLETE &&
                (state_ == STATE_BUZZ_TIME || state_ == STATE_SQUARE_TIME)) {
                // Only the two states in which the player can still buzz or pick a choice end
                // here; a clock that completes in answer_time, for instance, leaves the state
                // alone.
                setState(STATE_WAITING_RESULT);
            }
        },
        this);
    // Every desk exists, empty, before the first command arrives; seat later fills the first one
    // without a player.
    for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
        pupitres_.push_back(std::make_shared<Pupitre>(slot, this));
    }
    RootLayer::get().hideConnectionWarning();
    connectionListeners_.emplace_back(connection_.onCommandReceived().add(
        [this](const std::string& command, const rt::Value& params) {
            onGameCommand(command, params);
        },
        this));
    connectionListeners_.emplace_back(connection_.onGameJoined().add(
        [this] {
            // The connection also reports joins that this game did not ask for, so only a pending
            // rejoin is taken as its own.
            if (rejoinPending_) {
                rejoinPending_ = false;
                Log::info("[LiveGame::onGameJoined]", "rejoined game", gameId_);
            }
        },
        this));
    connectionListeners_.emplace_back(connection_.onConnectionFailed().add(
        [this](const std::string& reason, const rt::Value& title) {
            onRejoinFailed(reason, title);
        },
        this));
}

LiveGame::~LiveGame() {
    // closeGame has usually disposed the game already; this covers one that is destroyed without
    // being closed.
    if (!disposed_) {
        dispose();
    }
    if (currentGame == this) {
        currentGame = nullptr;
    }
}

// ---- state machine

namespace {

// Indexed by the State value, so the order must follow the enum. These names are also what the
// server sends in its "setState" command, so renaming one changes which commands are understood.
constexpr const char* STATE_NAMES[] = {
    "created",      "init",     "ready",        "next_round",  "waiting_question",
    "buzz_time",    "inactive", "answer_time",  "square_time", "waiting_result",
    "end_question", "reveal",   "end_round",    "qualif",      "lose",
    "win",          "end_game", "disconnected", "closed",
};
// Catches a missing or extra name as long as STATE_CLOSED stays the last state. Two names in the
// wrong order would still compile.
static_assert(std::size(STATE_NAMES) == std::size_t(LiveGame::STATE_CLOSED) + 1);

}  // namespace

std::string_view LiveGame::stateName(State state) {
    return STATE_NAMES[std::size_t(state)];
}

// Reverse of stateName by exact match. An unknown name gives no value, which lets the "setState"
// command log it and leave the game where it is.
std::optional<LiveGame::State> LiveGame::stateNamed(std::string_view name) {
    for (std::size_t i = 0; i < std::size(STATE_NAMES); ++i) {
        if (name == STATE_NAMES[i]) {
            return State(i);
        }
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, LiveGame::State state) {
    return out << LiveGame::stateName(state);
}

// Decides whether a change may happen, without changing anything. The order of the tests counts:
// disconnected is accepted before the test for finished games, so a won or lost game can still
// become disconnected.
bool LiveGame::acceptState(State s) {
    // Asking for the current state again does nothing, so entry actions and listeners do not run
    // twice.
    if (s == state_) {
        return false;
    }
    // Without a local desk the game can only close. That holds before the player is seated and
    // again after dispose, which resets myPupitre_, so no late call can bring a closed game back.
    if (!myPupitre_ && s != STATE_CLOSED) {
        return false;
    }
    if (s == STATE_DISCONNECTED) {
        return true;
    }
    if (s == STATE_SQUARE_TIME) {
        // Choices open from buzz_time. From round 3 on they also open from waiting_result, so a
        // player who has just answered can be offered them; in round 1 the same request from
        // waiting_result is refused.
        bool from = state_ == STATE_BUZZ_TIME || (round_ >= 3 && state_ == STATE_WAITING_RESULT);
        if (!from) {
            return false;
        }
    }
    // A player already marked right gets no further try at the question.
    if ((s == STATE_SQUARE_TIME || s == STATE_BUZZ_TIME) && myPupitre_ && myPupitre_->isCorrect) {
        return false;
    }
    // A result is final: from here such a game can only be closed.
    if ((state_ == STATE_LOSE || state_ == STATE_WIN || state_ == STATE_END_GAME) &&
        s != STATE_CLOSED) {
        return false;
    }
    if (s == STATE_INACTIVE && state_ != STATE_BUZZ_TIME) {
        return false;
    }
    // A disqualified player keeps myPupitre_ even when qualify has dropped that desk from
    // pupitres_, so the desk's own state has to be asked.
    if (s == STATE_NEXT_ROUND && myPupitre_ && myPupitre_->state() == Pupitre::STATE_DISQUALIFIED) {
        return false;
    }
    return true;
}

// A refused change returns before anything is touched. For an accepted one, state_ is stored
// before enterState, so code called from there already reads the new state, and listeners are told
// last, once desks and flags are ready.
void LiveGame::setState(State newState) {
    if (!acceptState(newState)) {
        return;
    }
    // In the duel a player may answer again within the same question.
    if (round_ == 3 && answerSent_ && newState != STATE_DISCONNECTED) {
        // Both states allow a new answer, but only buzz_time gives the buzz back: answer accepts a
        // choice in square_time without one.
        if (newState == STATE_BUZZ_TIME) {
            answerSent_ = false;
            canBuzz_ = true;
        } else if (newState == STATE_SQUARE_TIME) {
            answerSent_ = false;
        }
    }
    Log::info("[LiveGame::setState]",
              std::string(stateName(state_)) + " -> " + std::string(stateName(newState)));
    state_ = newState;
    Watchdog::get().setGlobalValue("gameState", rt::Value(std::string(stateName(state_))));
    Watchdog::get().setGlobalValue("gameRound", rt::Value(round_));
    Watchdog::get().setGlobalValue("questOrder", rt::Value(questOrder_));
    enterState(newState);
    onStateChanged.dispatch(newState);
}

void LiveGame::enterState(State s) {
    switch (s) {
        case STATE_INITIALIZED:
            SFSBuddy::setStatus("playing_0");
            AdsAPI::prepareAd("afterGame");
            break;
        case STATE_READY:
            Log::info("[LiveGame::ready]", "gameId", gameId_);
            // The "alive" messages belong to the waiting room: initGame starts them and they stop
            // here. An id of 0 means that no interval is running.
            if (aliveInterval_ != 0) {
                Updater::timer().clearEvent(aliveInterval_);
                aliveInterval_ = 0;
            }
            onMasterStatus.dispatch(0, 0);
            break;
        case STATE_NEXT_ROUND:
            prepareRound();
            break;
        case STATE_WAITING_QUESTION:
            // A new question clears all the desks and gives the local player both the buzz and the
            // answer back.
            forEachPupitre([](Pupitre& p) { p.resetBeforeQuestion(); });
            answerSent_ = false;
            canBuzz_ = true;
            break;
        case STATE_BUZZ_TIME:
            // Only the local desk is cleared. buzz_time can be entered again within a question,
            // for example when handleAnswer resumes the clock, and the other desks must then keep
            // what they show.
            if (myPupitre_) {
                myPupitre_->resetBeforeQuestion();
            }
            if (round_ == 3) {
                answerSent_ = false;
                canBuzz_ = true;
            }
            break;
        case STATE_REVEAL:
            // A judgement still in its display delay belongs to this question: it must reach its
            // desk before the reveal marks the desks right or wrong.
            flushJudgements();
            forEachPupitre([](Pupitre& p) { p.reveal(); });
            // Has to follow the reveal of the desks, because it reads whether the local desk was
            // right.
            afterQuestionAchievements();
            if (chrono_) {
                chrono_->stop();
            }
            // Only a game still showing this reveal goes back to waiting: a later command may
            // have moved it on in the meantime.
            Updater::timer().addEventFromNow(
                6000,
                [this] {
                    if (state_ == STATE_REVEAL) {
                        setState(STATE_WAITING_QUESTION);
                    }
                },
                time_);
            break;
        case STATE_END_ROUND:
            endOfRoundMessages();
            break;
        case STATE_LOSE:
            isEnded_ = true;
            // startRound locked this; a finished game releases it, and closeGame does so too for a
            // game left midway.
            Player::getInfoLocked = false;
            hasWon_ = false;
            // Before the duel the text id depends on the round: losing in round 2 shows
            // "ROUND2_EQUALITY".
            if (round_ < 3) {
                banner_.schedule(8000, "ROUND" + std::to_string(round_) + "_EQUALITY", "BOTTOM",
                                 6000);
            } else {
                track("M3End");
            }
            onOkToLeave.dispatch(true);
            break;
        case STATE_WIN: {
            isEnded_ = true;
            Player::getInfoLocked = false;
            rt::Value stats = Player::me()->stats;
            // The stored total does not include this game yet: with 9 games won before, 10 is set
            // and passed on, so an achievement for the tenth win is judged with this win counted.
            double won = Payload::num(stats["nbGamesWon"]) + 1;
            stats.set("nbGamesWon", won);
            hasWon_ = true;
            GameAchievements::afterWin(won, unlockAchievement);
            if (round_ == 3) {
                track("M3End");
            }
            onOkToLeave.dispatch(true);
            break;
        }
        case STATE_END_GAME:
            // Once this is set, handleError neither rejoins the game nor reports an error for it.
            isEnded_ = true;
            AdsAPI::engagementAction("endGame");
            showGameMessage(Texts::get("LIVEGAME_END_GAME_MESSAGE"), "NORMAL",
                            GameMessage::DEFAULT_DURATION);
            break;
        case STATE_DISCONNECTED:
            // The desks stay in pupitres_, and dispose later calls Pupitre::dispose on them again,
            // so that method must bear being called twice.
            forEachPupitre([](Pupitre& p) { p.dispose(); });
            break;
        default:
            break;
    }
}

void LiveGame::endOfRoundMessages() {
    // qualify can shrink the list to one desk or none, and the duel branch below reads the first
    // two.
    if (pupitres_.size() < 2) {
        return;
    }
    if (round_ == 3) {
        const PupitrePtr& first = pupitres_[0];
        const PupitrePtr& second = pupitres_[1];
        // True when the local player holds one of the two desks and the other is empty, for
        // instance after the opponent was removed.
        bool alone = (myPupitre_ == first && !second->player()) ||
                     (myPupitre_ == second && !first->player());
        if (alone) {
            // Two desks with nothing left count as equal even if their numbers differ: 0 and -10
            // is an equality, as is 40 and 40, while 40 and 0 shows no banner.
            banner_.schedule(6000, "ROUND3_ALONE", "BOTTOM", 5000);
        } else if (first->score == second->score || (first->score <= 0 && second->score <= 0)) {
            banner_.schedule(6000, "ROUND3_EQUALITY", "BOTTOM", 5000);
        }
    } else {
        showGameMessage(Texts::get("LIVEGAME_END_ROUND_MESSAGE", round_), "NORMAL",
                        GameMessage::DEFAULT_DURATION);
    }
}

// ---- desks

void LiveGame::seat(PlayerPtr player) {
    if (!player) {
        return;
    }
    // The same player can be named by both "initGame" and "addPlayer"; the first seat is kept and
    // no second desk is taken.
    if (getPupitre(player->AMFUserId)) {
        Log::info("[LiveGame::addPlayer]", "player is already in game", player->toString());
        return;
    }
    // Takes the lowest empty desk, so one freed by removePlayer is used again.
    auto free = std::find_if(pupitres_.begin(), pupitres_.end(),
                             [](const PupitrePtr& p) { return !p->player(); });
    if (free == pupitres_.end()) {
        Log::info("[LiveGame::addPlayer]", "game is full, cannot add player", player->toString());
        return;
    }
    (*free)->setPlayer(player);
    // Must be set before any state change, since acceptState refuses all but closed until then,
    // and before the dispatch, so that listeners find the local desk.
    if (player->isMe()) {
        myPupitre_ = *free;
    }
    onNewPlayer.dispatch(player);
}

void LiveGame::removePlayer(const rt::Value& params) {
    if (params["AMFUserId"].isNullish()) {
        return;
    }
    PupitrePtr desk = getPupitre(params["AMFUserId"].toInt());
    if (!desk) {
        return;
    }
    PlayerPtr player = desk->player();
    // Told while the player still sits at the desk, so that a listener can look the desk up with
    // getPupitre. The emptied desk stays in the list for the next arrival.
    onPlayerDisconnected.dispatch(player);
    desk->setPlayer(nullptr);
}

// Returns null for a player who is not at a desk of the current list. After a qualification that
// list holds only the qualified desks, so late commands about eliminated players find nothing and
// are skipped by the callers.
PupitrePtr LiveGame::getPupitre(std::int32_t userId) const {
    for (const PupitrePtr& p : pupitres_) {
        if (p->player() && p->player()->AMFUserId == userId) {
            return p;
        }
    }
    return nullptr;
}

int LiveGame::getNbPlayers() const {
    return static_cast<int>(
        std::count_if(pupitres_.begin(), pupitres_.end(),
                      [](const PupitrePtr& p) { return p->player() != nullptr; }));
}

std::vector<PlayerPtr> LiveGame::getPlayers(bool excludeMe) const {
    std::vector<PlayerPtr> out;
    for (const PupitrePtr& p : pupitres_) {
        if (p->player() && !(excludeMe && p->player()->isMe())) {
            out.push_back(p->player());
        }
    }
    return out;
}

std::vector<std::int32_t> LiveGame::getUserIdList(bool excludeMe) const {
    std::vector<std::int32_t> out;
    for (const PlayerPtr& player : getPlayers(excludeMe)) {
        // A player whose id is 0 is left out, so this list can be shorter than that of getPlayers.
        if (player->AMFUserId != 0) {
            out.push_back(player->AMFUserId);
        }
    }
    return out;
}

std::vector<std::string> LiveGame::getFuidList(bool excludeMe) const {
    std::vector<std::string> out;
    for (const PlayerPtr& player : getPlayers(excludeMe)) {
        if (player->fuid && !player->fuid->empty()) {
            out.push_back(*player->fuid);
        }
    }
    return out;
}

void LiveGame::forEachPupitre(const std::function<void(Pupitre&)>& operation) const {
    // A copy: an operation may reach code that replaces the list.
    std::vector<PupitrePtr> desks = pupitres_;
    // The copied pointers also keep each desk alive until its operation has returned.
    for (const PupitrePtr& p : desks) {
        operation(*p);
    }
}

std::string LiveGame::gameCodeUrl() const {
    std::string url = Config::getStr("PRIVATE_GAME_URL").value_or("");
    if (auto at = url.find("$CODE"); at != std::string::npos) {
        // 5 is the length of "$CODE", and only its first occurrence is replaced: "join/$CODE" with
        // the code "AB12" becomes "join/AB12". A missing setting gives an empty string.
        url.replace(at, 5, gameCode_);
    }
    return url;
}

// ---- commands

void LiveGame::onGameCommand(const std::string& command, const rt::Value& params) {
    // The chrono entries of the table use chrono_ without a test, and dispose resets it, so a
    // command arriving after disposal must stop here.
    if (disposed_) {
        return;
    }
    const Commands& table = commands();
    auto it = table.find(command);
    if (it == table.end()) {
        Log::info("[LiveGame::onGameCommand]", "unhandled command", command);
        return;
    }
    it->second(*this, params);
}

const LiveGame::Commands& LiveGame::commands() {
    using P = const rt::Value&;
    // Built once and shared by all games, which is why each entry receives the game as an argument
    // and captures nothing.
    static const Commands table = {
        {"initGame", [](LiveGame& g, P p) { g.initGame(p); }},
        {"addPlayer", [](LiveGame& g, P p) { g.seat(Player::fromGameRecord(p)); }},
        {"removePlayer", [](LiveGame& g, P p) { g.removePlayer(p); }},
        {"startGame", [](LiveGame& g, P) { g.startGame(); }},
        {"startRound", [](LiveGame& g, P p) { g.startRound(p); }},
        {"startCountdown", [](LiveGame& g, P p) { g.onCountdown.dispatch(Payload::num(p)); }},
        {"startChrono", [](LiveGame& g, P p) { g.chrono_->start(Payload::num(p)); }},
        {"adjustChrono", [](LiveGame& g, P p) { g.chrono_->adjust(Payload::num(p)); }},
        {"stopChrono", [](LiveGame& g, P) { g.chrono_->stop(); }},
        {"pauseChrono",
         [](LiveGame& g, P p) {
             // Without a payload the clock is paused with no time given, which is a different call
             // from pausing with the value 0.
             if (p.isNullish()) {
                 g.chrono_->pause();
             } else {
                 g.chrono_->pause(Payload::num(p));
             }
         }},
        {"resumeChrono", [](LiveGame& g, P) { g.chrono_->resume(); }},
        {"initQuestion", [](LiveGame& g, P p) { g.initQuestion(p); }},
        {"startQuestion", [](LiveGame& g, P p) { g.startQuestion(p); }},
        {"setState",
         [](LiveGame& g, P p) {
             if (auto s = stateNamed(Payload::text(p))) {
                 // The server can name any state, but the request still passes acceptState and may
                 // be refused.
                 g.setState(*s);
             } else {
                 Log::info("[LiveGame::onGameCommand]", "unknown state", Payload::text(p));
             }
         }},
        {"onBuzz",
         [](LiveGame& g, P p) {
             if (!p.isNullish()) {
                 g.handleBuzz(BuzzNotice::fromValue(p));
             }
         }},
        {"onAnswer",
         [](LiveGame& g, P p) {
             if (!p.isNullish()) {
                 g.handleAnswer(AnswerResult::fromValue(p));
             }
         }},
        {"altAnswers", [](LiveGame& g, P p) { g.setAltAnswers(p); }},
        {"setScore", [](LiveGame& g, P p) { g.setScore(p); }},
        {"reveal", [](LiveGame& g, P p) { g.handleReveal(p); }},
        {"result",
         [](LiveGame& g, P p) {
             if (p.isArray()) {
                 for (const rt::Value& item : p.asArray()) {
                     ResultEntry entry = ResultEntry::fromValue(item);
                     // An entry for a player without a desk is skipped, and the remaining results
                     // are still delivered.
                     if (PupitrePtr desk = g.getPupitre(entry.AMFUserId)) {
                         desk->setResult(entry);
                     }
                 }
             }
         }},
        {"messageReceived", [](LiveGame& g, P p) { g.handleMessage(GameMessage::fromValue(p)); }},
        {"setError", [](LiveGame& g, P p) { g.handleError(p); }},
        {"okToLeave", [](LiveGame& g, P p) { g.onOkToLeave.dispatch(p["ok"].toBoolean()); }},
        {"setQualifiedList", [](LiveGame& g, P p) { g.qualify(p); }},
        {"gameResult",
         [](LiveGame& g, P p) {
             if (!p.isNullish()) {
                 // Stored before the state changes, so a listener told of win or lose can already
                 // read the rewards.
                 g.rewards_ = GameRewards::fromValue(p);
                 g.setState(g.rewards_->win ? STATE_WIN : STATE_LOSE);
             }
         }},
        {"abuseWarning", [](LiveGame&, P) { LocalStorage::setUserOption("abuse_warning", true); }},
        {"disableChat", [](LiveGame& g, P p) { g.onChatDisabled.dispatch(p.toBoolean()); }},
        {"setMasterStatus",
         [](LiveGame& g, P p) {
             // Stored before the dispatch; the waiting-room banner also reads it to tell whether
             // the local player is the master.
             g.masterUserId_ = Payload::integer(p["AMFUserId"]);
             g.onMasterStatus.dispatch(g.masterUserId_, Payload::integer(p["level"]));
         }},
        {"showPopup", [](LiveGame& g, P p) { g.showPopupCommand(p); }},
        {"setCharged", [](LiveGame& g, P p) { g.charged_ = p.isString() && p.asString() == "Y"; }},
        {"setGameId", [](LiveGame& g, P p) { g.gameId_ = Payload::num(p, g.gameId_); }},
        {"preloadStream", [](LiveGame& g, P p) { g.preloadStream(p); }},
    };
    return table;
}

void LiveGame::setAltAnswers(const rt::Value& params) {
    if (!currentExtract_) {
        Log::info("[LiveGame::altAnswers]", "no current question, ignored");
        return;
    }
    // The new choices replace the old ones, so a repeated command does not list them twice. They
    // are in place before square_time is asked for, whose listeners can then read them.
    currentExtract_->altAnswers.clear();
    if (params.isArray()) {
        for (const rt::Value& label : params.asArray()) {
            currentExtract_->altAnswers.push_back(Payload::text(label));
        }
    }
    setState(STATE_SQUARE_TIME);
}

void LiveGame::setScore(const rt::Value& params) {
    PupitrePtr desk = getPupitre(Payload::integer(params["AMFUserId"]));
    if (desk && !params["score"].isNullish()) {
        // A judgement of this desk still in its display delay came before this score: it
        // lands first, so that its older score cannot replace this one.
        flushJudgements(desk);
        double score = Payload::num(params["score"]);
        // Compared only after the flush, which may itself have brought the desk to this score; in
        // that case no second points event is sent.
        if (score != desk->score) {
            desk->score = score;
            desk->pointsAdded.dispatch(PointsEvent::fromValue(params));
        }
    }
}

void LiveGame::initGame(const rt::Value& params) {
    // A game is set up once: a second "initGame", whenever it comes, leaves seats and state as
    // they are.
    if (state_ != STATE_CREATED) {
        return;
    }
    gameId_ = Payload::num(params["gameId"], -1);
    std::string playlistId = Payload::text(params["playlistId"]);
    // A playlist known locally supplies its own id and label; otherwise those sent by the server
    // are used.
    PlaylistInfoPtr known = PlaylistManager::getPlaylist(playlistId);
    playlist_ = known ? rt::Value::object({{"id", known->id}, {"playlistLbl", known->playlistLbl}})
                      : rt::Value::object(
                            {{"id", params["playlistId"]}, {"playlistLbl", params["playlistLbl"]}});
    if (params["players"].isArray()) {
        PlayerPtr me = Player::me();
        for (const rt::Value& info : params["players"].asArray()) {
            // The local player is seated as the shared Player::me() object and not as a new one
            // made from the record, so desk and profile stay the same object.
            if (Payload::integer(info["AMFUserId"]) == me->AMFUserId) {
                seat(me);
            } else {
                seat(Player::fromGameRecord(info));
            }
        }
    }
    gameCode_ = Payload::text(params["privateId"]);
    // Comes after the seating: if the list did not contain the local player, acceptState refuses
    // this and the state stays created.
    setState(STATE_INITIALIZED);
    track("enterRoom");
    banner_.startWaitingRoom([this] { return state_ == STATE_INITIALIZED; },
                             [this] {
                                 std::int32_t me = Player::me()->AMFUserId;
                                 // Without the test for 0, an unknown player id and an unset
                                 // master id would compare equal and make the player the master.
                                 return me != 0 && masterUserId_ == me;
                             });
    aliveInterval_ = Updater::timer().addInterval(
        60000, 0, [this] { send("alive"); }, {}, time_);
}

void LiveGame::startGame() {
    // Only a game in its waiting room can start. Its round stays 0 until startRound, and
    // handleError does not try to rejoin a game while the round is 0.
    if (state_ != STATE_INITIALIZED) {
        return;
    }
    round_ = 0;
    chrono_->stop();
    if (Player::me()->nbTokens == 0) {
        track("lastFreeGameStarted");
    }
    setState(STATE_READY);
}

void LiveGame::startRound(const rt::Value& params) {
    // Set before the state change, because prepareRound and the watchdog value read it. It changes
    // even when next_round is refused, as it is for a disqualified player.
    round_ = Payload::integer(params);
    track("M" + std::to_string(round_) + "Beg");
    Player::getInfoLocked = true;
    setState(STATE_NEXT_ROUND);
}

void LiveGame::prepareRound() {
    // The delayed calls below work on this copy, so they reach the desks of this round even if
    // pupitres_ has been replaced by then.
    std::vector<PupitrePtr> desks = pupitres_;
    for (const PupitrePtr& p : desks) {
        // Scores change at once, while the desks are reset a little later. Rounds 1 and 2 start
        // from nothing and the duel from full energy; any other round leaves the scores alone.
        if (round_ == 1 || round_ == 2) {
            p->score = 0;
        } else if (round_ == 3) {
            p->score = MAX_DUEL_ENERGY;
        }
    }
    Updater::timer().addEventFromNow(
        1000,
        [desks] {
            for (const PupitrePtr& p : desks) {
                p->resetBeforeRound();
            }
        },
        time_);
    // The slightly longer delay puts the reload after resetBeforeRound. Mobile devices skip it.
    if (round_ == 3 && !Device::isMobile()) {
        Updater::timer().addEventFromNow(
            1100,
            [desks] {
                for (const PupitrePtr& p : desks) {
                    p->reload();
                }
            },
            time_);
    }
    AdsAPI::engagementAction("startRound" + std::to_string(round_));
}

void LiveGame::initQuestion(const rt::Value& params) {
    // The reveal's timer may already have brought the game back to waiting. If not, the change is
    // made here, before currentExtract_ is replaced, so the new question starts with cleared
    // desks.
    if (state_ != STATE_WAITING_QUESTION) {
        setState(STATE_WAITING_QUESTION);
    }
    questOrder_ = Payload::integer(params["questOrder"]);
    currentExtract_ = std::make_shared<Extract>(params);
    allExtracts_.push_back(currentExtract_);
    onQuestionInit.dispatch();
}

void LiveGame::startQuestion(const rt::Value& params) {
    // This is also called by the countdown's own timer and not only through onGameCommand, so it
    // makes its own test.
    if (disposed_) {
        return;
    }
    double countdown = Payload::num(params["countdown"]);
    // With a countdown of 3000, listeners are told 3000 and the method returns; after that delay
    // it is called with the same payload minus "countdown", reads 0 here and goes on to start the
    // question.
    if (countdown != 0) {
        onCountdown.dispatch(countdown);
        // The same payload, without its countdown, starts the question once it has run.
        rt::Value later = rt::Value::object();
        if (params.isObject()) {
            for (const auto& [key, value] : params.asObject()) {
                if (key != "countdown") {
                    later.set(key, value);
                }
            }
        }
        Updater::timer().addEventFromNow(
            countdown, [this, later] { startQuestion(later); }, time_);
        return;
    }
    onQuestionStart.dispatch();
    setState(STATE_BUZZ_TIME);
    chrono_->start(Payload::num(params["totalTime"]));
    // buzz compares the elapsed time with this limit to decide whether a buzz counts as strong at
    // once.
    maxBuzzTime_ = Payload::num(params["maxBuzzTime"]);
}

// Handles the server's notices and also the one buzz builds for the local player. If the server
// then reports that same buzz, the second request for answer_time is refused as no change.
void LiveGame::handleBuzz(const BuzzNotice& notice) {
    if (PupitrePtr desk = getPupitre(notice.AMFUserId)) {
        desk->buzz(notice.isStrong(), notice.time);
        if (desk == myPupitre_) {
            if (notice.isStrong()) {
                setState(STATE_ANSWER_TIME);
            } else {
                // A weak buzz does not pull the player out of answer_time or inactive. Otherwise
                // the state goes through buzz_time first, because in rounds 1 and 2 acceptState
                // opens square_time from nowhere else: waiting_question becomes buzz_time, then
                // square_time if the question has choices.
                if (state_ != STATE_INACTIVE && state_ != STATE_ANSWER_TIME) {
                    setState(STATE_BUZZ_TIME);
                    if (currentExtract_ && currentExtract_->hasChoices()) {
                        setState(STATE_SQUARE_TIME);
                    }
                }
                // buzz took this away when it sent the command; a weak buzz gives it back so that
                // the player can try again.
                canBuzz_ = true;
            }
        }
    }
    // A pause time stops the clock at the server's value; without one the running clock is only
    // corrected to the time left.
    if (notice.pauseTime != 0) {
        chrono_->pause(notice.pauseTime);
    } else {
        chrono_->adjust(notice.timeLeft);
    }
}

void LiveGame::handleAnswer(const AnswerResult& result) {
    if (PupitrePtr desk = getPupitre(result.AMFUserId)) {
        // The local player's judgement is held back longer than those of the others, which land on
        // the next frame.
        bool mine = desk == myPupitre_;
        auto& timer = Updater::timer();
        // The id is known only once scheduled, so the callback finds its entry by a shared id.
        auto id = std::make_shared<std::uint32_t>(0);
        // Neither timer call runs this at once, so both the id and the entry in judgements_ are in
        // place by the time it fires.
        auto fire = [this, id] { applyJudgement(*id); };
        *id = mine ? timer.addEventFromNow(500, fire, time_) : timer.addEventNextFrame(fire, time_);
        judgements_.push_back({*id, desk, result, mine});
    }
    // Clock and state move on now, before the judgement reaches the desk. A player left in
    // inactive or square_time may buzz again, while one who is answering or waiting for a result
    // is not disturbed.
    if (result.resumeTime != 0) {
        chrono_->resume(result.resumeTime);
        if (state_ != STATE_ANSWER_TIME && state_ != STATE_WAITING_RESULT) {
            setState(STATE_BUZZ_TIME);
        }
    }
}

void LiveGame::applyJudgement(std::uint32_t event) {
    auto it = std::find_if(judgements_.begin(), judgements_.end(),
                           [event](const PendingJudgement& j) { return j.event == event; });
    // No entry means that the judgement was already applied by a flush or dropped by dispose.
    if (it == judgements_.end()) {
        return;
    }
    // Moved out and erased before anything else is called, because the desk or a listener may
    // reach code that changes judgements_ and would leave the iterator invalid.
    PendingJudgement j = std::move(*it);
    judgements_.erase(it);
    j.desk->setAnswerResult(j.result);
    if (j.result.success) {
        j.desk->setState(Pupitre::STATE_ANSWERED);
    }
    // Only the local player's result and penalty are announced; those of the others show on their
    // desks alone.
    if (j.mine) {
        onAnswerResult.dispatch(j.result);
        if (j.result.penalty != 0) {
            onPenalty.dispatch(j.result.penalty);
        }
    }
}

// Applies waiting judgements in order of arrival, for one desk or, with a null desk, for all. With
// entries for A, B and A, flushing A applies the first and third and leaves B waiting.
void LiveGame::flushJudgements(const PupitrePtr& desk) {
    for (;;) {
        // The search starts afresh each time because applying a judgement erases its entry and may
        // run code that changes the list.
        auto it =
            std::find_if(judgements_.begin(), judgements_.end(),
                         [&desk](const PendingJudgement& j) { return !desk || j.desk == desk; });
        if (it == judgements_.end()) {
            return;
        }
        std::uint32_t event = it->event;
        // The timer is cancelled first, so that it does not fire for a judgement that has already
        // landed.
        Updater::timer().clearEvent(event);
        applyJudgement(event);
    }
}

void LiveGame::handleReveal(const rt::Value& params) {
    if (currentExtract_) {
        // A missing answer is kept as no value and not as text. It is stored before the state
        // changes, so whoever is told of the reveal finds it in the question.
        const rt::Value& answer = params["correctAnswer"];
        currentExtract_->correctAnswer =
            answer.isNullish() ? std::nullopt : std::optional<std::string>(answer.toString());
        currentExtract_->correctAnswerId = Payload::integer(params["correctAnswerId"]);
    }
    setState(STATE_REVEAL);
}

void LiveGame::handleMessage(const GameMessage& message) {
    PlayerPtr player;
    // Sender 0 is the game itself and goes out with a null player. A message from someone no
    // longer at a desk is dropped.
    if (message.sender != 0) {
        PupitrePtr desk = getPupitre(message.sender);
        if (!desk) {
            Log::info("[LiveGame::messageReceived]", "player not found", message.sender);
            return;
        }
        player = desk->player();
    } else {
        Log::info("[LiveGame::messageReceived]", message.type, rt::escapeMarkup(message.message));
    }
    onMessageReceived.dispatch(message.message, player, message.duration, message.type);
}

void LiveGame::showGameMessage(const std::string& text, const std::string& type, double duration) {
    GameMessage m;
    m.message = text;
    m.type = type;
    m.duration = duration;
    handleMessage(m);
}

void LiveGame::showPopupCommand(const rt::Value& params) {
    // The same values fill both the text and the title; anything but an array counts as no values.
    rt::Array values = params["params"].isArray() ? params["params"].asArray() : rt::Array{};
    DialogMessage popup;
    popup.popupId = "popup_game_message";
    popup.text = Texts::get(Payload::text(params["message"]), values);
    popup.title = Texts::get(Payload::text(params["title"]), values);
    if (!params["closeLabel"].isNullish()) {
        popup.closeLabel = params["closeLabel"].toString();
    }
    Dialogs::get().message(popup);
}

void LiveGame::preloadStream(const rt::Value& params) {
    if (!Config::getBoolean("PRELOAD_STREAM") || Payload::text(params["url"]).empty()) {
        return;
    }
    // A missing buffer size becomes 3000. The sound is stored under the extract's id, so extract
    // 42 is loaded as "extract-42".
    int buffer = params["bufferSize"].isNullish() ? 3000 : params["bufferSize"].toInt();
    SoundLoader::load(params["url"].toString(), "extract-" + Payload::text(params["extractId"]),
                      buffer);
}

// ---- qualification and errors

void LiveGame::qualify(const rt::Value& params) {
    // A payload that is not an object leaves the desks alone, and only the state changes.
    if (params.isObject()) {
        std::vector<PupitrePtr> qualified;
        for (const PupitrePtr& desk : std::vector<PupitrePtr>(pupitres_)) {
            // The payload is keyed by user id as text: {"17": true} keeps the desk of player 17.
            // Players it does not name, and empty desks, are disqualified.
            if (desk->player() && params[std::to_string(desk->player()->AMFUserId)].toBoolean()) {
                qualified.push_back(desk);
            } else {
                desk->disqualify();
            }
        }
        // Before the duel the list shrinks to the qualified desks and their slots are renumbered
        // from 0: if slots 1 and 3 of four qualify, they become 0 and 1. In the duel the list
        // stays whole and only the first qualified desk is marked.
        if (round_ < 3) {
            for (std::size_t i = 0; i < qualified.size(); ++i) {
                qualified[i]->slot = static_cast<std::int32_t>(i);
                qualified[i]->qualify();
            }
            pupitres_ = qualified;
            if (!qualified.empty()) {
                rt::Array pseudos;
                for (const PupitrePtr& desk : qualified) {
                    // Pseudos are the players' own text and the banner shows markup.
                    pseudos.emplace_back(rt::escapeMarkup(desk->player()->pseudo()));
                }
                // The text depends on how many went through: two qualified players give
                // "QUALIFIED_MESSAGE_P2", filled with their two pseudos.
                std::string id = "QUALIFIED_MESSAGE_P" + std::to_string(qualified.size());
                banner_.schedule(
                    100, [id, pseudos] { return Texts::get(id, pseudos); }, "QUALIF", 4000);
            }
        } else if (!qualified.empty()) {
            qualified.front()->qualify();
        }
    }
    setState(STATE_QUALIF);
}

void LiveGame::handleError(const rt::Value& params) {
    std::string message = Payload::text(params["message"]);
    std::string title = Payload::text(params["title"]);
    // Only a running game is worth rejoining: the user is still logged in, a round has begun, and
    // the game is neither over nor being closed. Any other error goes on to the report below.
    if (message == "DISCONNECTED" && connection_.loggedIn() && !isEnded_ && !isClosing_ &&
        round_ > 0) {
        Log::info("[LiveGame::setError]", "connection lost, rejoining game", gameId_);
        // Set before the call, because onRejoinFailed ignores a failure that finds no rejoin
        // pending.
        rejoinPending_ = true;
        connection_.rejoin(gameId_);
        return;
    }
    double lastInvoke = LaunchInfo::get().lastInvoke();
    // An error soon after the application was invoked is not reported: 5000 after it nothing is
    // sent, 20000 after it a report goes out. A value of 0 counts as long ago.
    bool longAfterInvoke = lastInvoke == 0 || rt::Clock::current().now() - lastInvoke > 15000;
    if (!isClosing_ && !isEnded_ && longAfterInvoke) {
        reportAndClose(message, title);
    }
    if (title == "DISCONNECTED") {
        setState(STATE_DISCONNECTED);
    }
}

void LiveGame::onRejoinFailed(const std::string& reason, const rt::Value& title) {
    // The connection can fail for other reasons; without a rejoin under way, that is not for this
    // method to handle.
    if (!rejoinPending_ || disposed_) {
        return;
    }
    // A game whose rejoin failed has no connection left: the player is told and taken home
    // rather than left in front of a game that can no longer move.
    Log::info("[LiveGame::onRejoinFailed]", reason);
    rejoinPending_ = false;
    if (!isClosing_) {
        reportAndClose(reason, Payload::text(title));
    }
    setState(STATE_DISCONNECTED);
}

void LiveGame::reportAndClose(const std::string& message, const std::string& title) {
    // One report per game: a second error while the first is on its way changes nothing.
    if (errorReported_) {
        return;
    }
    errorReported_ = true;
    rejoinPending_ = false;
    // The message names the report when there is one. Otherwise the title does, so "KICK" gives
    // "SFS-KICK", and with both empty the type is "SFS-ERROR".
    std::string type = !message.empty() ? message : "SFS-" + (title.empty() ? "ERROR" : title);
    std::weak_ptr<int> life = life_;
    sendReport(type, [this, life, message, title](const rt::Value& reply) {
        // The reply can arrive after the game was destroyed. `life` has then expired, and `this`
        // must not be used.
        if (life.expired()) {
            return;
        }
        if (Payload::text(reply["refund"]) == "Y") {
            DialogMessage popup;
            popup.popupId = "popup_refund_ok";
            popup.text = Texts::get("POPUP_REFUND_OK_MSG");
            popup.title = Texts::get("POPUP_REFUND_OK_TITLE");
            popup.queued = true;
            popup.onClosed = [] { Player::me()->getInfos({}, {}, true, false, false); };
            Dialogs::get().message(popup);
        } else {
            Dialogs::get().error(message, title, "", "game_error");
        }
        // Last, since closing disposes the game; any reason but "EXIT" also drops the connection.
        closeGame("ERROR");
    });
}

// ---- player actions

double LiveGame::elapsed() const {
    // Counted from the start of the clock; 0 once the game is disposed and has no clock.
    return chrono_ ? rt::Clock::current().now() - chrono_->startTimeTs() : 0;
}

bool LiveGame::buzz() {
    if (disposed_) {
        return true;
    }
    double since = elapsed();
    bool open = state_ == STATE_BUZZ_TIME || state_ == STATE_INACTIVE;
    // A press that comes too early is ignored without using up the buzz: with a minimum of 300,
    // one at 200 does nothing and one at 400 is sent.
    if (!open || !canBuzz_ || since < Config::getNum("MIN_BUZZ_TIME")) {
        return true;
    }
    double timeLeft = chrono_->msTimeLeft();
    send("buzz", rt::Value::object({{"clientTimeLeft", timeLeft}}));
    canBuzz_ = false;
    // In rounds 1 and 2 a buzz within the limit counts as strong without waiting for the server:
    // with a limit of 5000, one at 3200 opens answer_time now, while one at 6000 is only sent. The
    // duel waits for the server's notice.
    if ((round_ == 1 || round_ == 2) && maxBuzzTime_ > 0 && since < maxBuzzTime_) {
        BuzzNotice own;
        own.AMFUserId = Player::me()->AMFUserId;
        own.buzzType = BuzzNotice::STRONG;
        own.time = since;
        own.timeLeft = timeLeft;
        handleBuzz(own);
    }
    return true;
}

void LiveGame::answer(const std::string& label, int answerId) {
    if (disposed_) {
        return;
    }
    double since = elapsed();
    // Answering needs a strong buzz or open choices, and answerSent_ allows one answer until
    // setState or enterState clears it.
    if ((state_ != STATE_ANSWER_TIME && state_ != STATE_SQUARE_TIME) || answerSent_) {
        return;
    }
    answerSent_ = true;
    rt::Value params = rt::Value::object({{"answerLabel", label}, {"clientTime", since}});
    // A negative id means that the answer has none, so the field is left out.
    if (answerId >= 0) {
        params.set("answerId", answerId);
    }
    send("answer", params);
    if (myPupitre_) {
        myPupitre_->setAnswer(label);
    }
    setState(STATE_WAITING_RESULT);
}

void LiveGame::sendChatMessage(const std::string& text) {
    send("chat", rt::Value::object({{"text", text}}));
    // The player's own line is shown at once, without waiting for the server.
    onMessageReceived.dispatch(text, Player::me(), std::nullopt, "");
}

void LiveGame::closeGame(const std::string& reason, bool retry) {
    // Closing twice would dispose twice and take the player home twice.
    if (isClosing_) {
        return;
    }
    // Set before the connection is touched, so that an error caused by leaving is neither reported
    // nor answered with a rejoin.
    isClosing_ = true;
    // A player who leaves tells the server and keeps the connection; any other reason disconnects.
    if (reason == "EXIT") {
        send("quit", rt::Value::object({{"reason", "EXIT"}}));
    } else {
        connection_.disconnect();
    }
    std::string endReport = Config::getStr("END_GAME_REPORT").value_or("");
    if (!endReport.empty()) {
        sendReport(endReport, {});
    }
    bool ended = isEnded_;
    bool won = hasWon_;
    int round = round_;
    // Done while instance() still returns this game, so listeners told of closed can reach it.
    dispose();
    if (currentGame == this) {
        currentGame = nullptr;
    }
    Player::getInfoLocked = false;
    FriendsManager::scoresState = 0;
    track("close");
    if (retry) {
        track("retry");
    }

    // The way home outlives the game: it captures nothing of it.
    auto wayHome = [retry] {
        RootLayer::get().wait("");
        AdsAPI::showAd("afterGame");
        Navigation::go("home", PageData{rt::Value::object({{"playGame", retry}}), nullptr});
    };
    bool counts = false;
    std::string origin;
    // Only a finished game can count towards a rating: a win gives "victory", and a loss in round
    // 2 gives "defeatM2" and reads RATE_AFTER_DEFEAT_M2. A game left midway goes straight home.
    if (ended) {
        origin = won ? "victory" : "defeatM" + std::to_string(round);
        counts = won ? Config::getBoolean("RATE_AFTER_VICTORY")
                     : Config::getBoolean("RATE_AFTER_DEFEAT_M" + std::to_string(round));
    }
    if (counts) {
        RateAPI::incrementCounter(wayHome, origin);
    } else {
        RootLayer::get().wait("");
        // Scheduled without time_, which dispose has ended and which could no longer carry the
        // call.
        Updater::timer().addEventNextFrame(wayHome);
    }
}

void LiveGame::send(const std::string& command, rt::Value params) {
    connection_.sendCommand(command, params);
}

// ---- achievements

void LiveGame::afterQuestionAchievements() {
    if (!myPupitre_ || !myPupitre_->isCorrect) {
        return;
    }
    // Raised before the question is described, so this answer is included: the third right answer
    // is judged with a count of 3.
    ++correctAnswersCount_;
    GameAchievements::Question q;
    q.round = round_;
    q.mine = myPupitre_.get();
    q.desks = &pupitres_;
    q.topicId = currentExtract_ ? currentExtract_->topicId : 0;
    q.correctAnswersCount = correctAnswersCount_;
    GameAchievements::afterQuestion(q, Player::me()->stats, unlockAchievement);
}

// ---- disposal

void LiveGame::dispose() {
    if (disposed_) {
        return;
    }
    // Comes first, while the listeners are still attached and can hear of closed. Everything below
    // takes away what they might need.
    setState(STATE_CLOSED);
    disposed_ = true;
    forEachPupitre([](Pupitre& p) { p.dispose(); });
    pupitres_.clear();
    connectionListeners_.clear();
    onMessageReceived.removeAll();
    onStateChanged.removeAll();
    onQuestionStart.removeAll();
    onQuestionInit.removeAll();
    onOkToLeave.removeAll();
    onPenalty.removeAll();
    onAnswerResult.removeAll();
    onNewPlayer.removeAll();
    onMasterStatus.removeAll();
    onPlayerDisconnected.removeAll();
    onChatDisabled.removeAll();
    onTextInput.removeAll();
    onCountdown.removeAll();
    // From here acceptState refuses every state but closed.
    myPupitre_.reset();
    currentExtract_.reset();
    // Judgements still waiting are dropped and not applied, since their desks are gone.
    judgements_.clear();
    if (chrono_) {
        chrono_->dispose();
        chrono_.reset();
    }
    // Ends the delayed calls scheduled with time_, many of which hold a plain pointer to this
    // game. The "alive" interval is one of them, so below only its id is forgotten.
    time_.end();
    banner_.cancel();
    aliveInterval_ = 0;
    // Replaces the "closed" that setState has just written, so the watchdog no longer shows a
    // game.
    Watchdog::get().setGlobalValue("gameState", rt::Value::null());
    Watchdog::get().setGlobalValue("gameRound", rt::Value(0));
    Watchdog::get().setGlobalValue("questOrder", rt::Value(0));
}

}  // namespace velto
