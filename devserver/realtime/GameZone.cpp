/*
 * Runs the multiplayer side of the server: it checks logins, places players in games, passes their
 * commands on and clears games away. A login ties a connection to a user, and a join or rejoin
 * then ties that user to a game by its id, which later commands, outgoing messages and
 * disconnections use to find each other. Each game pairs a host room with a director that plays
 * it, and the director reaches its players through a callback that looks up their current
 * connection. The regular tick moves the games' clocks, runs the requested scripted steps and
 * drops games that are over or deserted. Wallets, sessions and experience stay in the shared
 * server state.
 */
#include "realtime/GameZone.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "DevState.h"
#include "services/MusicArea.h"

namespace devserver {

namespace {

// Empty pieces are kept, so with a comma as separator "7,,N" gives three pieces, the middle one
// empty, and an empty text gives one empty piece. The separator must not be empty, or the position
// would never move on.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        auto at = text.find(sep, pos);
        out.push_back(text.substr(pos, at == std::string::npos ? at : at - pos));
        if (at == std::string::npos) {
            return out;
        }
        pos = at + sep.size();
    }
}

// The limit of 15 digits keeps the number within what a double holds exactly, since user ids are
// compared as doubles.
bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 15 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

rt::Value textOrNull(const rt::Value& v) {
    return v.isString() ? v : rt::Value::null();
}

// Strings that look like numbers also give the fallback, as does NaN: the value must already be of
// number type.
double numberOr(const rt::Value& v, double fallback) {
    double n = v.toNumber();
    return v.isNumber() && !std::isnan(n) ? n : fallback;
}

}  // namespace

GameZone::GameZone(DevState& state, std::string base) : state_(state), base_(std::move(base)) {}

// Draws six random characters until they match no game still held. The alphabet has 32 characters,
// leaving out I, O, 0 and 1; 256 is a multiple of 32, so each character is equally likely. A byte
// of 33 gives index 1, the letter B.
std::string GameZone::freshCode() {
    static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    while (true) {
        unsigned char bytes[6];
        // A failed or short read is tried again, so a code is never built from unfilled bytes.
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            continue;
        }
        std::string code;
        for (unsigned char b : bytes) {
            code += alphabet[b % 32];
        }
        bool used = false;
        for (const auto& [id, g] : games_) {
            used = used || g.director->privateId() == code;
        }
        if (!used) {
            return code;
        }
    }
}

// The user name carries the identity and the password field carries a JSON profile with the
// session key. The user is stored under the connection once both agree; a refusal returns earlier
// and stores nothing.
RealtimeZone::LoginResult GameZone::login(ZoneHost& host, int connId, const std::string& userName,
                                          const std::string& password) {
    host_ = &host;
    LoginResult result;
    result.alsoAsExtension = true;
    // user id, stored pseudo, Y (rejoin) or N
    std::vector<std::string> parts = split(userName, LOGIN_SEPARATOR);
    // Exactly three pieces are needed, so a pseudo that contains the separator is refused along
    // with an empty one or one above 64 bytes.
    if (parts.size() != 3 || !allDigits(parts[0]) || parts[1].empty() || parts[1].size() > 64 ||
        (parts[2] != "Y" && parts[2] != "N")) {
        result.error = "BAD_LOGIN";
        return result;
    }
    double userId = rt::Value::stringToNumber(parts[0]);
    rt::Value profile = rt::Value::object();
    // An oversized text, invalid JSON or JSON that is not an object leaves the profile an empty
    // object, and the reads below work on that.
    if (password.size() <= 16384) {
        if (auto parsed = rt::Value::parseJson(password); parsed && parsed->isObject()) {
            profile = *parsed;
        }
    }
    // The profile carries the session key: it must be a live session of the user the login
    // names, so that nobody plays under another player's id.
    auto owner = state_.sessionUser(
        profile["authKey"].isString() ? std::string(profile["authKey"].asString()) : std::string());
    if (!owner || *owner != userId) {
        result.error = "SESSION_EXPIRED";
        return result;
    }
    User user;
    user.userId = userId;
    user.rejoin = parts[2] == "Y";
    // The player record is rebuilt field by field, so anything else in the profile is dropped. A
    // field of the wrong type takes a default, such as level 1 or gender "M", and "mobile" becomes
    // the text "true" or "false".
    user.info = rt::Value::object(
        {{"AMFUserId", userId},
         {"pseudo", parts[1]},
         {"level", numberOr(profile["level"], 1)},
         {"country", textOrNull(profile["country"])},
         {"gender", profile["gender"].isString() ? profile["gender"] : rt::Value("M")},
         {"mobile", profile["mobile"].toBoolean() ? "true" : "false"},
         {"avatarProps",
          profile["avatarProps"].isObject() ? profile["avatarProps"] : rt::Value::null()},
         {"fuid", textOrNull(profile["fuid"])},
         {"stats",
          rt::Value::object({{"nbGamesWon", numberOr(profile["stats"]["nbGamesWon"], 0)},
                             {"nbKoGiven", numberOr(profile["stats"]["nbKoGiven"], 0)}})}});
    if (user.rejoin) {
        // A rejoin replaces the connection the server may not yet know is gone.
        for (auto& [id, other] : users_) {
            if (id != connId && other.userId == userId) {
                host.close(id);
            }
        }
    }
    users_[connId] = std::move(user);
    result.ok = true;
    return result;
}

// Both the user and the game must match, so another connection of the same user outside this game
// is not picked. Returns -1 when there is no open one.
int GameZone::connectionOf(double userId, double gameId) const {
    for (const auto& [id, u] : users_) {
        if (u.userId == userId && u.gameId == gameId && host_ && host_->isOpen(id)) {
            return id;
        }
    }
    return -1;
}

// The id is drawn first because the room's name, the scripted seed and the sending callback are
// all built from it.
GameZone::Game& GameZone::createGame(ZoneHost& host, const std::string& privateId,
                                     const std::string& playlistId,
                                     const std::string& playlistLbl) {
    double id = nextGameId_++;
    GameDirector::Options options;
    options.gameId = id;
    options.privateId = privateId;
    options.scripted = state_.gameScripted();
    options.debug = state_.gameDebug();
    options.botSkill = state_.botSkill();
    options.base = base_;
    options.playlistId = playlistId;
    options.playlistLbl = playlistLbl;
    // These callbacks hold a pointer to the zone, so it must stay at the same address for as long
    // as its games live.
    options.charge = [this](double userId, const std::string& currency, int amount) {
        return state_.spend(userId, currency, amount);
    };
    options.gainExperience = [this](double userId, double gain) {
        return state_.addExperience(userId, gain);
    };
    options.countGame = [this](double userId, bool won) {
        return static_cast<double>(state_.addGame(userId, won).wins);
    };
    if (options.scripted) {
        // Scripted games are the same every run.
        options.seed = 1000 + static_cast<std::uint32_t>(id);
    } else {
        options.seed = std::random_device{}();
    }
    Game game;
    game.room =
        host.createRoom("game_" + rt::Value::numberToString(id), true, GameDirector::MAX_PLAYERS);
    // The callback looks the game up at each send, so a command sent before the game is stored
    // below would be dropped.
    game.director = std::make_unique<GameDirector>(options, sender(id));
    game.director->tick(host.now());
    return games_[id] = std::move(game);
}

// The game id set here is what lets the director's messages find this connection, so this must run
// before the director seats the player or takes them back.
void GameZone::enter(ZoneHost& host, int connId, User& user, Game& game) {
    user.gameId = game.director->gameId();
    host.joinRoom(connId, game.room);
}

void GameZone::refuse(ZoneHost& host, int connId, const std::string& message) {
    host.sendJson(connId, "setError",
                  rt::Value::object({{"message", message}, {"title", "ERROR"}}));
}

// Commands are tried in order: the sync request, the ways into a game, the rejoin, then those that
// need a current game. A connection that has not logged in, or another extension name, is ignored
// without a reply.
void GameZone::onExtension(ZoneHost& host, int connId, const std::string& extension,
                           const std::string& command, const rt::Value& params, rt::XtProtocol) {
    host_ = &host;
    auto it = users_.find(connId);
    if (it == users_.end() || extension != EXTENSION) {
        return;
    }
    User& user = it->second;
    GameDirector* current = nullptr;
    if (auto g = games_.find(user.gameId); g != games_.end()) {
        current = g->second.director.get();
    }

    if (command == "devSync") {
        // Test control of scripted mode: answered after all the connection sent before it, so
        // that a test on a manual clock can take every answer before its clock moves on.
        if (state_.gameScripted()) {
            host.sendJson(connId, "devSynced", params);
        }
        return;
    }
    if (command == "join" || command == "createPrivate" || command == "joinPrivate") {
        // The old game is left before the checks below, so a refused join still leaves the player
        // without a game. The id is cleared after "quit" so that whatever the director sends in
        // response can still reach them.
        if (current) {
            current->onCommand(user.userId, "quit", rt::Value::object());
            user.gameId = -1;
        }
        // Another connection of the same user blocks the join only while it is open and tied to a
        // game.
        for (const auto& [id, other] : users_) {
            if (id != connId && other.userId == user.userId && other.gameId >= 0 &&
                host.isOpen(id)) {
                refuse(host, connId, "USER_ALREADY_CONNECTED");
                return;
            }
        }
        // The game is played on the playlist asked for and charged as the catalogue prices
        // it, whatever else the request says; a request without a playlist plays the
        // development playlist for free.
        std::string playlistId = params["playlistId"].isString()
                                     ? std::string(params["playlistId"].asString())
                                 : params["playlistId"].isNumber() ? params["playlistId"].toString()
                                                                   : std::string();
        std::string asked =
            params["chargeMode"].isString() ? std::string(params["chargeMode"].asString()) : "";
        std::string label = QuestionBank::PLAYLIST_LABEL;
        GameDirector::Price price;
        // A join by code skips the catalogue: the playlist was fixed when the private game was
        // created.
        if (command != "joinPrivate" && !playlistId.empty()) {
            auto charge = MusicArea::gameCharge(playlistId, asked,
                                                state_.isUnlocked(user.userId, playlistId));
            if (!charge) {
                refuse(host, connId, "FEATURED_UNAVAILABLE");
                return;
            }
            label = charge->label;
            price = {charge->currency, charge->amount};
        } else if (command == "joinPrivate") {
            // A private game is paid with a token by those who join it by its code.
            price = {asked == "COIN" ? "COIN" : "TOKEN",
                     asked == "COIN" ? MusicArea::GAME_COINS : MusicArea::GAME_TOKENS};
        }
        if (playlistId.empty()) {
            playlistId = QuestionBank::PLAYLIST_ID;
        }
        if (!price.currency.empty()) {
            // The balance is only compared here and nothing is spent; the price goes to the
            // director with the seat. Holding exactly the price is enough: with a price of 2, a
            // balance of 2 passes and 1 is refused.
            DevState::Wallet w = state_.wallet(user.userId);
            int held = price.currency == "TOKEN"  ? w.tokens
                       : price.currency == "COIN" ? w.coins
                                                  : w.masters;
            if (held < price.amount) {
                refuse(host, connId, price.currency == "MASTER" ? "NO_MASTER" : "NO_TOKEN");
                return;
            }
        }
        Game* game = nullptr;
        // The first public game that is still waiting, has a free seat and shares the mode and
        // playlist is taken; otherwise a new one is opened.
        if (command == "join") {
            bool scripted = state_.gameScripted();
            for (auto& [id, g] : games_) {
                GameDirector& d = *g.director;
                if (!d.isPrivate() && !d.started() && !d.finished() && d.hasFreeSeat() &&
                    d.scripted() == scripted && d.playlistId() == playlistId) {
                    game = &g;
                    break;
                }
            }
            if (!game) {
                game = &createGame(host, "", playlistId, label);
            }
        } else if (command == "createPrivate") {
            game = &createGame(host, freshCode(), playlistId, label);
        } else {
            std::string code =
                params["privateId"].isString() ? std::string(params["privateId"].asString()) : "";
            for (auto& [id, g] : games_) {
                GameDirector& d = *g.director;
                // Public games have an empty private id, so an empty code must be ruled out or it
                // would match one of them.
                if (!code.empty() && d.privateId() == code && !d.started() && !d.finished() &&
                    d.hasFreeSeat()) {
                    game = &g;
                }
            }
            if (!game) {
                refuse(host, connId, "JOIN_PRIVATE_FAILED");
                return;
            }
        }
        enter(host, connId, user, *game);
        if (command == "createPrivate") {
            privateGames_.created(game->director->gameId(), user.userId);
        }
        double hostId = privateGames_.hostOf(game->director->gameId());
        // Seating is the first condition because it must happen for all three commands; the other
        // two only decide whether the host is told.
        if (game->director->seatHuman(user.info, price) && command == "joinPrivate" &&
            hostId != 0) {
            // The host learns at once that the game can start now.
            sender(game->director->gameId())(
                hostId, "setMasterStatus",
                rt::Value::object({{"AMFUserId", hostId}, {"level", 1}}));
        }
        return;
    }
    if (command == "rejoin") {
        double gameId = params["gameId"].toNumber();
        auto g = games_.find(gameId);
        // Coming back needs a seat still held in an unfinished game.
        if (g == games_.end() || !g->second.director->isSeated(user.userId) ||
            g->second.director->finished()) {
            refuse(host, connId, "REJOIN_FAILED");
            return;
        }
        enter(host, connId, user, g->second);
        g->second.director->humanBack(user.userId);
        return;
    }
    if (!current) {
        return;
    }
    if (command == "devStep") {
        // Test control, only for games in scripted mode.
        if (!current->scripted()) {
            return;
        }
        // A missing count means 1, and others are held between 1 and 100, so 0 runs one step and
        // 500 runs 100.
        int count = std::clamp(params["count"].isNumber() ? params["count"].toInt() : 1, 1, 100);
        rt::Value ran = rt::Value::array();
        for (int i = 0; i < count; ++i) {
            // The name is read before the step runs, as running it can put another step in its
            // place.
            std::string name = current->pendingStep();
            if (!current->step()) {
                break;
            }
            ran.push(name);
        }
        host.sendJson(connId, "devStepped",
                      rt::Value::object({{"steps", ran}, {"pending", current->pendingStep()}}));
        return;
    }
    // Chat handling sees the command first, and the director gets it only when that declines it.
    if (chat_.onCommand(*current, user.userId, command, params, sender(user.gameId))) {
        return;
    }
    current->onCommand(user.userId, command, params);
}

// Captures the game's id rather than a pointer, so a callback that outlives its game or its
// player's connection sends nothing. Master status messages are rebuilt from the game's state on
// the way out.
GameDirector::Send GameZone::sender(double gameId) {
    return [this, gameId](double userId, const std::string& command, const rt::Value& params) {
        auto g = games_.find(gameId);
        int conn = connectionOf(userId, gameId);
        if (g != games_.end() && conn >= 0 && host_) {
            host_->sendJson(conn, command,
                            command == "setMasterStatus"
                                ? PrivateGames::masterStatus(*g->second.director, params)
                                : params,
                            g->second.room);
        }
    };
}

void GameZone::onLeave(ZoneHost& host, int connId) {
    host_ = &host;
    auto it = users_.find(connId);
    if (it == users_.end()) {
        return;
    }
    // The user is copied and erased before the search, so that this connection cannot be found. If
    // the player has already rejoined the game on another one, they are not marked away.
    User user = it->second;
    users_.erase(it);
    auto g = games_.find(user.gameId);
    if (g != games_.end() && connectionOf(user.userId, user.gameId) < 0) {
        g->second.director->humanAway(user.userId);
    }
}

void GameZone::tick(ZoneHost& host) {
    host_ = &host;
    double now = host.now();
    // The requested steps are taken once per tick and apply to each scripted game in full: with 3
    // requested, two such games run up to 3 each.
    int steps = state_.takeGameSteps();
    for (auto it = games_.begin(); it != games_.end();) {
        GameDirector& d = *it->second.director;
        d.tick(now);
        if (d.scripted()) {
            for (int i = 0; i < steps && d.step(); ++i) {
            }
        }
        // A finished game goes as soon as no human is present, while an unfinished one must also
        // have been quiet for longer than the idle limit.
        bool idle = d.humansPresent() == 0 && now - d.lastActivity() > IDLE_GAME_MS;
        if ((d.finished() && d.humansPresent() == 0) || idle) {
            // Users still tied to the game are released, since a leftover id would count as being
            // in a game when they join from another connection. The cleanup reads the director's
            // id, so the erase comes last.
            for (auto& [id, u] : users_) {
                if (u.gameId == d.gameId()) {
                    u.gameId = -1;
                }
            }
            host.removeRoom(it->second.room);
            chat_.forget(d.gameId());
            privateGames_.forget(d.gameId());
            it = games_.erase(it);
        } else {
            ++it;
        }
    }
}

// The pointers stay owned by the zone and are valid until a tick removes their game.
std::vector<GameDirector*> GameZone::games() {
    std::vector<GameDirector*> out;
    for (auto& [id, g] : games_) {
        out.push_back(g.director.get());
    }
    return out;
}

// The search goes on past connections without a live game, so a user with several is still found
// in the one that plays.
GameDirector* GameZone::gameOf(double userId) {
    for (const auto& [id, u] : users_) {
        if (u.userId == userId) {
            auto g = games_.find(u.gameId);
            if (g != games_.end()) {
                return g->second.director.get();
            }
        }
    }
    return nullptr;
}

}  // namespace devserver
