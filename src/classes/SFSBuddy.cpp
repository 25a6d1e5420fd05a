/*
 * Keeps one logged-in link to the buddy server and turns its messages into buddy records and
 * signals. connect() opens the link, onConnection sends the login, and onLogin asks for the buddy
 * list and starts the keep-alive; failures go through failed(), which schedules the next
 * connect(). Outgoing commands pass through sendCommand, which needs a completed login. Replies
 * come through onExtensionResponse to handleCommand, which updates the records before it
 * dispatches, so listeners read the new state. The methods share one State object, whose timer ids
 * are 0 when nothing is pending.
 */
#include "classes/SFSBuddy.h"

#include "classes/ExtensionMessage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "classes/BuddyAction.h"
#include "classes/BuddyMessage.h"
#include "classes/GameMode.h"
#include "classes/IDialogs.h"
#include "classes/LiveGame.h"
#include "classes/Payload.h"
#include "classes/Player.h"
#include "classes/social/FriendsManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/net/ReconnectDelay.h"
#include "remoting/ServiceManager.h"
#include "remoting/events/RemoteEvent.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {

namespace {
// Exists for the side effect of its initializer, which registers reset() at start-up; the value
// itself is not read.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "SFSBuddy", [] { SFSBuddy::reset(); });
}  // namespace

bool SFSBuddy::takeOver = false;

namespace {

struct State {
    std::unique_ptr<rt::RealtimeClient> client;
    // Failures since the last accepted login; a lost link is not counted here but in drops.
    int connectionFails = 0;
    bool loggedIn = false;
    std::string status;
    // Keyed by user id, held as a double because ids arrive as script numbers.
    std::map<double, BuddyRecord> buddies;
    // None until the first reply, which differs from an empty list: a reply that named nobody.
    std::optional<std::vector<BuddyContact>> requests;
    std::optional<std::vector<BuddyContact>> lastOpponents;
    std::uint32_t keepAlive = 0;
    std::uint32_t connectionTimeout = 0;
    std::uint32_t loginTimeout = 0;
    std::uint32_t reconnection = 0;
    // Connections that the server ends soon after they began.
    rt::ReconnectDelay drops;
    // Holds the wait for a player with an id and a pseudo, when connect() came too early.
    rt::Connection playerWait;
    // Set while we close the link ourselves after a failure, so that the close is not a
    // second failure.
    bool closingAfterFailure = false;
    rt::Signal<double> onPingComplete;
    rt::Signal<> onFriendListUpdated;
    rt::Signal<double, const std::string&, const rt::Value&> onFriendActionReceived;
    rt::Signal<double, const rt::Value&, const std::string&, const rt::Value&>
        onUserMessageReceived;
    rt::Signal<> onConnectionChanged;
    rt::Signal<> onStatusChanged;
    rt::Signal<> onRequestsUpdated;
    rt::Signal<> onLastOpponentsUpdated;
    rt::Signal<> onConnectionFailed;
};

State& state() {
    // Built on first use, so code running during static initialization can reach it.
    static State s;
    return s;
}

// Takes the id by reference and zeroes it, so clearing twice is harmless. Timer callbacks zero
// their own id first for the same reason: failed() would otherwise clear an event that has already
// fired.
void clearEvent(std::uint32_t& id) {
    if (id != 0) {
        Updater::timer().clearEvent(id);
        id = 0;
    }
}

// Unreadable numbers become 0, so a NaN never turns into a key of the buddies map, where it would
// break the ordering.
double number(const rt::Value& v) {
    double n = v.toNumber();
    return std::isnan(n) ? 0 : n;
}

// A list param that may come as JSON text.
rt::Value listOf(const rt::Value& v) {
    if (v.isArray()) {
        return v;
    }
    if (v.isString()) {
        // Text that does not parse, or parses to something other than a list, falls through to the
        // empty list below.
        if (auto parsed = rt::Value::parseJson(v.asString()); parsed && parsed->isArray()) {
            return *parsed;
        }
    }
    return rt::Value::array();
}

void serviceCall(const std::string& name, const rt::Array& args,
                 std::function<void(const rt::Value&)> onResult) {
    // The callback is captured by value because the reply may arrive after the caller has
    // returned.
    ServiceManager::call(name, args, [onResult](const RemoteEvent& e) { onResult(e.data()); });
}

}  // namespace

bool SFSBuddy::loggedIn() {
    return state().loggedIn;
}
const std::string& SFSBuddy::status() {
    return state().status;
}
std::map<double, BuddyRecord>& SFSBuddy::buddies() {
    return state().buddies;
}
const std::optional<std::vector<BuddyContact>>& SFSBuddy::requests() {
    return state().requests;
}
const std::optional<std::vector<BuddyContact>>& SFSBuddy::lastOpponents() {
    return state().lastOpponents;
}
int SFSBuddy::connectionFails() {
    return state().connectionFails;
}
rt::RealtimeClient* SFSBuddy::client() {
    return state().client.get();
}
rt::Signal<double>& SFSBuddy::onPingComplete() {
    return state().onPingComplete;
}
rt::Signal<>& SFSBuddy::onFriendListUpdated() {
    return state().onFriendListUpdated;
}
rt::Signal<double, const std::string&, const rt::Value&>& SFSBuddy::onFriendActionReceived() {
    return state().onFriendActionReceived;
}
rt::Signal<double, const rt::Value&, const std::string&, const rt::Value&>&
SFSBuddy::onUserMessageReceived() {
    return state().onUserMessageReceived;
}
rt::Signal<>& SFSBuddy::onConnectionChanged() {
    return state().onConnectionChanged;
}
rt::Signal<>& SFSBuddy::onStatusChanged() {
    return state().onStatusChanged;
}
rt::Signal<>& SFSBuddy::onRequestsUpdated() {
    return state().onRequestsUpdated;
}
rt::Signal<>& SFSBuddy::onLastOpponentsUpdated() {
    return state().onLastOpponentsUpdated;
}
rt::Signal<>& SFSBuddy::onConnectionFailed() {
    return state().onConnectionFailed;
}

// The timers go before the client, since the time-out callbacks dereference it without a check.
void SFSBuddy::reset() {
    auto& s = state();
    clearEvent(s.keepAlive);
    clearEvent(s.connectionTimeout);
    clearEvent(s.loginTimeout);
    clearEvent(s.reconnection);
    s.playerWait.disconnect();
    s.client.reset();
    s.connectionFails = 0;
    s.drops.reset();
    s.loggedIn = false;
    s.status.clear();
    s.buddies.clear();
    s.requests.reset();
    s.lastOpponents.reset();
    s.closingAfterFailure = false;
    takeOver = false;
    // These six signals share one type and fit in a loop; the three with arguments have types of
    // their own and are emptied one by one.
    for (auto* sig : {&s.onFriendListUpdated, &s.onConnectionChanged, &s.onStatusChanged,
                      &s.onRequestsUpdated, &s.onLastOpponentsUpdated, &s.onConnectionFailed}) {
        sig->removeAll();
    }
    s.onPingComplete.removeAll();
    s.onFriendActionReceived.removeAll();
    s.onUserMessageReceived.removeAll();
}

std::string SFSBuddy::loginName(double userId, const std::string& storedPseudo) {
    std::string pseudo = storedPseudo;
    const std::string sep = "#$$#";
    // Searches again from the start after each removal, because erasing can join a new separator:
    // "#$#$$#$#" becomes "#$$#" and then the empty string. With id 42, the pseudo "a#$$#b" gives
    // "42#$$#ab".
    for (auto at = pseudo.find(sep); at != std::string::npos; at = pseudo.find(sep)) {
        pseudo.erase(at, sep.size());
    }
    return rt::Value::numberToString(userId) + sep + pseudo;
}

std::string SFSBuddy::loginPassword(const std::string& word, const std::string& authKey) {
    // Building the text through JSON escapes quotes and backslashes in the word, so both fields
    // can be read back whatever the pseudo holds.
    return rt::Value::object({{"password", word}, {"authKey", authKey}}).toJson();
}

std::optional<std::string> SFSBuddy::jsonField(const rt::Value& value, char separator) {
    std::string json = value.toJson();
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        // An escape pair is copied whole, so an escaped quote does not flip inString and a doubled
        // backslash does not hide the closing quote.
        if (inString && c == '\\' && i + 1 < json.size()) {
            out += c;
            out += json[++i];
            continue;
        }
        if (c == '"') {
            inString = !inString;
        }
        if (inString && c == separator) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
            out += esc;
            continue;
        }
        out += c;
    }
    // A separator that is part of the JSON syntax cannot be escaped: with ',' the list [1,2] still
    // holds it and gives none.
    if (out.find(separator) != std::string::npos) {
        return std::nullopt;
    }
    return out;
}

// Creates the client once and keeps it over reconnections, so the listeners are added a single
// time and an event is not handled twice.
void SFSBuddy::createClient() {
    auto& s = state();
    if (s.client) {
        return;
    }
    s.client = std::make_unique<rt::RealtimeClient>();
    s.connectionFails = 0;
    auto& c = *s.client;
    c.setDebug(Config::getBoolean("SFS_DEBUG"));
    c.setSmartConnect(Config::getBoolean("SFS_BLUEBOX"));
    // An unusable separator is logged and the set-up goes on. The senders read the separator back
    // from the client rather than from the configuration, so they follow what it really uses.
    if (auto sep = Config::getStr("SFS_SEPARATOR"); sep && !c.setRawProtocolSeparator(*sep)) {
        Log::warning("[SFSBuddy::connect] unusable SFS_SEPARATOR", *sep);
    }
    // The connection time-out is ours.
    c.setConnectTimeout(0);
    c.onConnection.add(&SFSBuddy::onConnection);
    c.onLogin.add(&SFSBuddy::onLogin);
    c.onConnectionLost.add(&SFSBuddy::onConnectionLost);
    ExtensionMessage::listen(c, "SFSBuddy", &SFSBuddy::onExtensionResponse,
                             {"onConnection", "onConnectionLost", "onLogin"});
}

// Starts a fresh attempt whatever the current state; the reconnection timer and the wait for the
// player come back here too.
void SFSBuddy::connect() {
    if (!Config::getBoolean("SFS_BUDDY_ENABLED")) {
        return;
    }
    createClient();
    auto& s = state();
    if (s.client->isConnected()) {
        s.client->disconnect();
    } else if (s.client->isConnecting()) {
        s.client->disconnect();
    }
    // Cleared after the disconnect above, so that a reconnection scheduled by a close reported
    // during that call is dropped as well and cannot cut the new attempt.
    clearEvent(s.reconnection);
    clearEvent(s.connectionTimeout);
    clearEvent(s.loginTimeout);
    clearEvent(s.keepAlive);
    s.loggedIn = false;
    s.playerWait.disconnect();
    const Player& player = *Player::me();
    // The login name is built from both the id and the pseudo, so there is no point in opening the
    // link before both are known.
    if (player.AMFUserId != 0 && !player.pseudo().empty()) {
        std::string host = Config::getStr("SFS_BUDDY_HOST").value_or("");
        int port = Config::getInt("SFS_BUDDY_PORT");
        Log::info("[SFSBuddy::connect]", host, port);
        // Set before the client's connect(), so that an answer given during that call finds the
        // timer and clears it.
        s.connectionTimeout = Updater::timer().addEventFromNow(
            CONNECTION_TIMEOUT,
            [] {
                state().connectionTimeout = 0;
                // A late success of this attempt must not log in behind the back-off.
                state().client->disconnect();
                failed("CONNECTION-TIMEOUT");
            },
            &state());
        s.client->connect(host, port);
    } else {
        // Acts once per wait: connect() drops this connection on entry and adds it again if the
        // player is still incomplete.
        s.playerWait = Player::updated().add([] { connect(); });
    }
}

void SFSBuddy::disconnect() {
    auto& s = state();
    if (s.client && (s.client->isConnected() || s.client->isConnecting())) {
        s.client->disconnect();
    }
}

// Tells about the link alone; it is already true between the connection and the accepted login,
// when sendCommand still refuses.
bool SFSBuddy::isConnected() {
    return state().client && state().client->isConnected();
}

void SFSBuddy::onConnection(bool success, const std::string& error) {
    auto& s = state();
    clearEvent(s.connectionTimeout);
    clearEvent(s.reconnection);
    if (!success) {
        Log::info("[SFSBuddy::onConnection] failed", error);
        failed("CONNECTION-FAILED");
        return;
    }
    // The link may have closed again by the time the success is handled; there is then nothing to
    // log in to.
    if (!s.client->isConnected()) {
        return;
    }
    const Player& player = *Player::me();
    if (player.AMFUserId == 0) {
        return;
    }
    std::string name = loginName(player.AMFUserId, player._pseudo);
    // A normal login repeats the login name as the word. It stays so in a take-over when no word
    // is configured.
    std::string word = name;
    if (takeOver) {
        // The take-over word is agreed with the server and comes with the configuration.
        if (auto configured = Config::getStr("SFS_BUDDY_TAKEOVER_WORD");
            configured && !configured->empty()) {
            word = *configured;
        } else {
            Log::warning("[SFSBuddy::onConnection] no SFS_BUDDY_TAKEOVER_WORD, normal login");
        }
    }
    // The word alone would let anyone who has the configuration log in as anyone: the session
    // key, as the game login carries it, proves the login is the player's own.
    rt::Value key = LocalStorage::getGlobalOption("authKey");
    std::string password =
        loginPassword(word, key.isString() ? std::string(key.asString()) : std::string());
    // A login that is never answered would leave the player absent for good: it fails after
    // a while like a connection.
    s.loginTimeout = Updater::timer().addEventFromNow(
        LOGIN_TIMEOUT,
        [] {
            state().loginTimeout = 0;
            // The flag covers a close reported during disconnect(): onConnectionLost then returns
            // at once, and the failure is counted once, as a login time-out, instead of also
            // scheduling a retry as a lost link.
            state().closingAfterFailure = true;
            state().client->disconnect();
            state().closingAfterFailure = false;
            failed("LOGIN-TIMEOUT");
        },
        &state());
    Log::info("[SFSBuddy::login]", name);
    s.client->login(ZONE, name, password);
}

void SFSBuddy::onLogin(bool success, const std::string& error) {
    auto& s = state();
    clearEvent(s.loginTimeout);
    if (!success) {
        // A refused login is a failure, not a presence.
        Log::info("[SFSBuddy::onLogin] refused", error);
        failed(error == ALREADY_TAKEN ? BuddyMessage::USERNAME_ALREADY_TAKEN : error);
        return;
    }
    // An accepted login ends the back-off. Reaching the server is not enough, or a server that
    // keeps refusing the login would be retried at the shortest delay.
    s.connectionFails = 0;
    // Marks when this link began; failed() reports its end to the same object, which gives the
    // wait after a short-lived link.
    s.drops.opened(rt::Clock::current().now());
    // Must be set before the two calls below: sendCommand refuses until then, so getBuddies would
    // send nothing, as would a listener that sends a command.
    s.loggedIn = true;
    s.onConnectionChanged.dispatch();
    getBuddies();
    // Drops a previous interval, so that two logins do not leave two keep-alives running.
    clearEvent(s.keepAlive);
    // After a lost link the interval goes on without effect, since sendCommand returns false,
    // until connect() clears it.
    s.keepAlive = Updater::timer().addInterval(
        KEEP_ALIVE_INTERVAL, 0, [] { sendCommand("alive"); }, {}, &state());
}

// Schedules the retry before telling the listeners, who therefore find a reconnection already
// pending.
void SFSBuddy::onConnectionLost() {
    auto& s = state();
    if (s.closingAfterFailure) {
        return;
    }
    Log::info("[SFSBuddy::onConnectionLost]");
    failed("DISCONNECTED");
    s.onConnectionChanged.dispatch();
}

// The common end of a failed attempt and of a lost link: clears the pending timers, works out the
// delay and schedules one connect(). The reason decides the path, as "DISCONNECTED" leaves
// connectionFails alone and takes its delay from drops as well.
void SFSBuddy::failed(const std::string& reason) {
    auto& s = state();
    Log::info("[SFSBuddy::_onConnectionFailed]", reason);
    clearEvent(s.connectionTimeout);
    clearEvent(s.loginTimeout);
    clearEvent(s.reconnection);
    if (reason != "DISCONNECTED") {
        s.connectionFails += 1;
    }
    // Grows by one step per failure up to a ceiling: 3 failures wait 30000, while 6 or more wait
    // 60000. With no failure counted it is 0.
    double delay = RETRY_STEP * std::min(s.connectionFails, MAX_RETRY_STEPS);
    // A server that accepts and then closes would be called again at once, over and over:
    // lost connections in a row wait longer each time (the first still comes back at once).
    if (reason == "DISCONNECTED") {
        delay = std::max(delay, s.drops.ended(rt::Clock::current().now()));
    }
    s.reconnection = Updater::timer().addEventFromNow(
        delay,
        [] {
            state().reconnection = 0;
            connect();
        },
        &state());
    s.onConnectionFailed.dispatch();
    // Tells the player about a taken name on the first failure of a series only; the retries that
    // follow stay silent until an accepted login sets the count back to 0.
    if (s.connectionFails == 1 && reason == BuddyMessage::USERNAME_ALREADY_TAKEN) {
        s.onUserMessageReceived.dispatch(0, rt::Value::null(), BuddyMessage::USERNAME_ALREADY_TAKEN,
                                         rt::Value::null());
    }
}

bool SFSBuddy::sendCommand(const std::string& command, const rt::Array& args) {
    auto& s = state();
    // Both checks are needed: loggedIn stays true after a lost link until the next connect(), and
    // a connected link may still be waiting for its login.
    if (!s.client || !s.client->isConnected() || !s.loggedIn) {
        return false;
    }
    char sep = s.client->rawProtocolSeparator();
    rt::Value params = rt::Value::array({command});
    for (const auto& a : args) {
        std::string text = a.toString();
        // The string form has no escape for plain fields, so a separator inside one would shift
        // the fields after it. The whole command is refused; values that may hold one go through
        // jsonField first.
        if (text.find(sep) != std::string::npos) {
            Log::warning("[SFSBuddy::sendCommand] field holding the separator refused", command);
            return false;
        }
        params.push(text);
    }
    if (command != "ping") {
        Log::info("[SFSBuddy::sendCommand]", params.toJson());
    }
    return s.client->sendXtMessage(EXTENSION, COMMAND, params, rt::XtProtocol::Str);
}

bool SFSBuddy::ping() {
    // The server's "pong" brings this time back, and handleCommand subtracts it from the clock, so
    // no pending ping has to be remembered. Flooring keeps the text a whole number and can
    // lengthen the result by less than 1.
    double now = std::floor(rt::Clock::current().now());
    return sendCommand("ping", {rt::Value(now)});
}

bool SFSBuddy::getBuddies() {
    // The records go at once, even when the command is then refused, and the "setBuddies" reply
    // fills the map again. References obtained from getBuddy do not survive this call.
    state().buddies.clear();
    return sendCommand("getBuddies");
}

BuddyRecord& SFSBuddy::getBuddy(double userId) {
    // The reference points into the map and stays valid while other records are added, but not
    // once this one is erased or the map is cleared.
    BuddyRecord& r = state().buddies[userId];
    r.userId = userId;
    if (auto f = FriendsManager::getFriendByUserId(static_cast<int>(userId))) {
        r.pseudo = f->pseudo;
        r.isBuddy = f->isBuddy;
    }
    return r;
}

void SFSBuddy::track(const std::string& action, const rt::Value& label, double value) {
    TrackerAPI::trackEvent("buddy", action, label, value);
}

bool SFSBuddy::addBuddy(double userId, bool isRequest) {
    int max = Config::getInt("MAX_BUDDIES");
    int count = FriendsManager::getNbBuddies();
    // A limit of 0 or less means no limit. With a limit of 50, the 50th buddy can be added and the
    // 51st is refused; accepting a request passes through the same check.
    if (max > 0 && count >= max) {
        track("maxBuddy", rt::Value::null(), max);
        rt::Array args{rt::Value(max)};
        Dialogs::get().message(DialogMessage{"popup_max_buddies",
                                             Texts::get("POPUP_MAX_BUDDIES_MESSAGE", args),
                                             Texts::get("POPUP_MAX_BUDDIES_TITLE", args),
                                             "OK",
                                             false,
                                             {}});
        return false;
    }
    if (!sendCommand("buddyAdd", {rt::Value(userId)})) {
        return false;
    }
    if (isRequest) {
        state().onUserMessageReceived.dispatch(userId, rt::Value::null(),
                                               BuddyMessage::REQUEST_SENT, rt::Value::null());
        // Looked up after the dispatch, so the flag lands on a record that is in the map even if a
        // listener has just refreshed the list.
        getBuddy(userId).invited = true;
        track("sendRequest");
    } else {
        track("acceptRequest");
    }
    return true;
}

bool SFSBuddy::removeBuddy(double userId, bool isRequest) {
    // Local data changes only once the command is handed over, so a refused one leaves the friend
    // and the record in place. isRequest changes nothing but the tracked event.
    if (!sendCommand("buddyRem", {rt::Value(userId)})) {
        return false;
    }
    track(isRequest ? "deleteRequest" : "removeBuddy");
    FriendsManager::removeFriendById(static_cast<int>(userId));
    state().buddies.erase(userId);
    return true;
}

bool SFSBuddy::acceptRequest(double userId) {
    if (!addBuddy(userId)) {
        return false;
    }
    // Accepting changes two lists, the buddies and the open requests, so both are fetched again.
    refreshBuddyList();
    getBuddiesRequests();
    return true;
}

bool SFSBuddy::deleteRequest(double userId) {
    if (!removeBuddy(userId, true)) {
        return false;
    }
    refreshBuddyList();
    getBuddiesRequests();
    return true;
}

bool SFSBuddy::challengeBuddy(double userId, const std::string& gameCode,
                              const std::string& playlistLbl) {
    // Marked before anything is sent. Without a game code the mark is what carries the invitation:
    // a private game is created, and setStatus("playing_0") later sends it. The false returned in
    // that case means not sent yet.
    getBuddy(userId).challenged = true;
    if (!gameCode.empty()) {
        if (!sendMessage(userId, BuddyMessage::INVITE,
                         {rt::Value(gameCode), rt::Value(playlistLbl)})) {
            return false;
        }
        track("challengeBuddy", "in");
        state().onUserMessageReceived.dispatch(userId, rt::Value::null(), BuddyMessage::INVITE_SENT,
                                               rt::Value::null());
        return true;
    }
    track("challengeBuddy", "out");
    GameMode::createPrivateGame();
    return false;
}

// The status is stored and announced locally even when the server cannot be told; the result
// speaks of the command alone.
bool SFSBuddy::setStatus(const std::string& status) {
    auto& s = state();
    s.status = status;
    s.onStatusChanged.dispatch();
    // Back to "waiting", the marks and opponents of the previous game no longer apply. At
    // "playing_0" the invitations leave before the status command does.
    if (status == "waiting") {
        for (auto& [id, r] : s.buddies) {
            r.challenged = false;
        }
        s.lastOpponents.reset();
    } else if (status == "playing_0") {
        sendPendingInvitations();
    }
    return sendCommand("setStatus", {rt::Value(status)});
}

void SFSBuddy::sendPendingInvitations() {
    auto& s = state();
    std::optional<std::pair<std::string, std::string>> game;
    if (const LiveGame* live = LiveGame::instance()) {
        game.emplace(live->gameCode(), Payload::text(live->playlist()["playlistLbl"]));
    }
    // The ids are copied first because challengeBuddy looks up records and runs listeners, either
    // of which may change the map during a walk over it.
    std::vector<double> challenged;
    for (const auto& [id, r] : s.buddies) {
        if (r.challenged) {
            challenged.push_back(id);
        }
    }
    if (game && !game->first.empty()) {
        for (double id : challenged) {
            challengeBuddy(id, game->first, game->second);
        }
    }
    // Cleared after the sending, since challengeBuddy sets the mark again. This also happens when
    // there is no game code, so old marks do not turn into invitations to a later game.
    for (auto& [id, r] : s.buddies) {
        r.challenged = false;
    }
}

bool SFSBuddy::sendMessage(double userId, const std::string& type, const rt::Array& params) {
    if (!state().client) {
        return false;
    }
    // The whole list travels as one field of JSON text, which the receiving side parses back with
    // listOf.
    auto json = jsonField(rt::Value(params), state().client->rawProtocolSeparator());
    if (!json) {
        return false;
    }
    return sendCommand("sendUserMsg", {rt::Value(userId), rt::Value(type), rt::Value(*json)});
}

bool SFSBuddy::sendAction(const std::string& action, const rt::Value& params) {
    if (!state().client) {
        return false;
    }
    // Missing params still fill their field, as the text "null", so the number of fields does not
    // vary.
    std::optional<std::string> json = "null";
    if (!params.isNullish()) {
        json = jsonField(params, state().client->rawProtocolSeparator());
    }
    if (!json) {
        return false;
    }
    return sendCommand("sendFriendAction", {rt::Value(action), rt::Value(*json)});
}

void SFSBuddy::getBuddiesRequests() {
    int userId = Player::me()->AMFUserId;
    if (userId == 0) {
        return;
    }
    // The reply replaces the whole list before the signal, so listeners can read requests()
    // directly.
    serviceCall("QBELL_SVC.getBuddiesRequests", {rt::Value(userId)}, [](const rt::Value& data) {
        state().requests = BuddyContact::listFrom(data);
        state().onRequestsUpdated.dispatch();
    });
}

void SFSBuddy::getLastOpponents() {
    int userId = Player::me()->AMFUserId;
    if (userId == 0) {
        return;
    }
    serviceCall("QBELL_SVC.getLastOpponents", {rt::Value(userId)}, [](const rt::Value& data) {
        state().lastOpponents = BuddyContact::listFrom(data);
        state().onLastOpponentsUpdated.dispatch();
    });
}

void SFSBuddy::refreshBuddyList() {
    // With the stored ids gone, the next onBuddyList has nothing to compare with and does not
    // announce as new the buddies behind this refresh.
    LocalStorage::deleteUserOption("buddyList");
    FriendsManager::reset();
    // Registered before the load starts, so that a load finishing at once is still heard. The
    // buddies are asked for after the friends because getBuddy takes pseudo and isBuddy from that
    // list.
    FriendsManager::onFriendsLoaded([] { getBuddies(); });
    FriendsManager::loadFriendsFromAMF(true);
}

void SFSBuddy::setBuddyStatus(double userId, std::optional<std::string> status) {
    auto& buddies = state().buddies;
    auto it = buddies.find(userId);
    // A status can arrive for a user who has no record yet, for instance when a friend connects
    // before the list is received; a record is then created for it.
    if (it == buddies.end()) {
        BuddyRecord r;
        r.id = userId;
        it = buddies.emplace(userId, r).first;
    }
    it->second.setStatus(std::move(status));
}

void SFSBuddy::onExtensionResponse(const rt::Value& data, rt::XtProtocol protocol) {
    if (data.isNullish()) {
        return;
    }
    ExtensionMessage message = ExtensionMessage::read(data, protocol);
    // An XML message carries its error text under "err"; it takes the place of the params, and the
    // "logKO" branch accepts such plain text as well as a list.
    if (protocol == rt::XtProtocol::Xml) {
        message.params = data["err"];
    }
    const std::string& command = message.command;
    const rt::Value& params = message.params;
    if (command.empty()) {
        return;
    }
    if (command != "pong") {
        Log::info("[SFSBuddy::onExtensionResponse]", command, params.toJson());
    }
    handleCommand(command, params);
}

void SFSBuddy::handleCommand(const std::string& command, const rt::Value& params) {
    auto& s = state();
    if (command == "setBuddies") {
        onBuddyList(params);
    } else if (command == "userMsg") {
        // [sender id, pseudo, type, params]. A pseudo holding the separator arrives split in
        // several fields: the type and params are the last two, whatever came between them.
        rt::Value items = params.isArray() ? params : rt::Value::array();
        std::size_t n = items.size();
        if (n < 4) {
            return;
        }
        double sender = number(items[0]);
        std::string pseudo;
        char sep = s.client ? s.client->rawProtocolSeparator() : '%';
        // Puts a split pseudo together again: with '%', the fields 12, a, b, type, params have n =
        // 5, so i takes 1 and 2 and gives "a%b". Writing i + 2 < n avoids an unsigned subtraction.
        for (std::size_t i = 1; i + 2 < n; ++i) {
            if (i > 1) {
                pseudo += sep;
            }
            pseudo += items[i].toString();
        }
        std::string type = items[n - 2].toString();
        rt::Value list = listOf(items[n - 1]);
        if (type == BuddyMessage::REQUEST_CONFIRM) {
            // Waits for the next frame so that the listeners of the dispatch below still find the
            // current records, which the refresh will replace.
            Updater::timer().addEventNextFrame([] { refreshBuddyList(); }, &state());
        }
        s.onUserMessageReceived.dispatch(sender, rt::Value(pseudo), type, list);
    } else if (command == "friendAction") {
        rt::Value action, sender, p;
        // The same action comes either as a list in the order action, sender, params or as an
        // object with named fields.
        if (params.isArray()) {
            action = params[0];
            sender = params[1];
            p = params[2];
        } else {
            action = params["action"];
            sender = params["senderId"];
            p = params["params"];
        }
        std::string name = action.isNullish() ? "" : action.toString();
        // Upper case makes the comparison with SETSTATUS independent of the sender's casing;
        // listeners receive the upper-case name too.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        double senderId = number(sender);
        if (name == BuddyAction::SETSTATUS) {
            rt::Value st = p;
            // The status comes as plain text, as a list, or as a list in JSON text: waiting, a
            // list holding it and the text ["waiting"] all give "waiting".
            if (st.isString() && !st.asString().empty() && st.asString()[0] == '[') {
                st = listOf(st)[0];
            } else if (st.isArray()) {
                st = st[0];
            }
            setBuddyStatus(senderId, st.isNullish() ? std::nullopt
                                                    : std::optional<std::string>(st.toString()));
            s.onFriendListUpdated.dispatch();
        } else {
            s.onFriendActionReceived.dispatch(senderId, name, p);
        }
    } else if (command == "friendConn") {
        double id = number(params[0]);
        // The status is in place before the two signals, so a listener reacting to the connection
        // already sees the friend as present.
        setBuddyStatus(id, "waiting");
        s.onFriendListUpdated.dispatch();
        s.onFriendActionReceived.dispatch(id, BuddyAction::CONNECTED, rt::Value::null());
    } else if (command == "friendDiscon") {
        // No status stands for an absent buddy; the record itself stays.
        setBuddyStatus(number(params[0]), std::nullopt);
        s.onFriendListUpdated.dispatch();
    } else if (command == "pong") {
        double sent = number(params.isArray() ? params[0] : params);
        // A ping stamped 5000 whose pong is handled at 5080 reports 80.
        s.onPingComplete.dispatch(rt::Clock::current().now() - sent);
    } else if (command == "logKO") {
        std::string error = params.isArray()     ? params[0].toString()
                            : params.isNullish() ? std::string()
                                                 : params.toString();
        // A refusal can also come as this extension message instead of through onLogin, and it is
        // treated in the same way, including the wording for a taken name.
        clearEvent(s.loginTimeout);
        failed(error == ALREADY_TAKEN ? BuddyMessage::USERNAME_ALREADY_TAKEN : error);
    }
}

// Applies the received statuses, then compares the ids with those stored last time to find
// requests accepted while the player was away. The comparison needs the old list, so the new one
// is stored after it.
void SFSBuddy::onBuddyList(const rt::Value& params) {
    auto& s = state();
    rt::Value ids = rt::Value::array();
    const rt::Value& list = params["friendIdAr"];
    if (list.isArray()) {
        for (const auto& entry : list.asArray()) {
            double id = number(entry["id"]);
            ids.push(id);
            const rt::Value& st = entry["status"];
            setBuddyStatus(id, st.isNullish() || (st.isString() && st.asString().empty())
                                   ? std::nullopt
                                   : std::optional<std::string>(st.toString()));
        }
    }
    rt::Value stored = LocalStorage::getUserOption("buddyList");
    // Looks for newcomers only when the list grew by 1 to 4: from 10 ids to 12 it does, from 10 to
    // 15 it does not. Testing the sizes first keeps the unsigned difference from wrapping.
    if (stored.isArray() && ids.size() > stored.size() && ids.size() - stored.size() < 5) {
        for (const auto& idValue : ids.asArray()) {
            double id = idValue.toNumber();
            bool known = false;
            for (const auto& old : stored.asArray()) {
                known = known || old.toNumber() == id;
            }
            if (known) {
                continue;
            }
            BuddyRecord& r = getBuddy(id);
            // A new id counts as a confirmed request only if the friends list already marks that
            // user as a buddy; unknown users stay unannounced.
            if (r.isBuddy.value_or(false)) {
                s.onUserMessageReceived.dispatch(
                    id, r.pseudo ? rt::Value(*r.pseudo) : rt::Value::null(),
                    BuddyMessage::REQUEST_CONFIRM, rt::Value::array());
            }
        }
    }
    LocalStorage::setUserOption("buddyList", ids);
    s.onFriendListUpdated.dispatch();
}

}  // namespace velto
