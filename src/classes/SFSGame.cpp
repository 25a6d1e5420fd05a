/*
 * Takes the local player from a join request to a joined room over one reusable client, with a
 * time-out at each stage. A request stores its join action and connects; once the socket is open
 * the player logs in, a successful login sends the stored action as a command, and entering the
 * room sets loggedIn and dispatches onGameJoined. Failed joins go through onJoinFailed, which
 * closes the connection before it tells listeners. All of this shares one static record of timers
 * and counters, so connect clears what an earlier join left pending before it starts a new one.
 */
#include "classes/SFSGame.h"

#include "classes/ExtensionMessage.h"

#include <exception>
#include <memory>

#include "classes/GameLoginProfile.h"
#include "classes/IRootLayer.h"
#include "classes/Player.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/net/ReconnectDelay.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/IReports.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "SFSGame", [] { SFSGame::reset(); });
}  // namespace

namespace {

// The std::uint32_t fields are timer ids, with 0 meaning that nothing is pending. Code that
// cancels a timer goes through clearEvent, which relies on that.
struct State {
    std::unique_ptr<rt::RealtimeClient> sfs;
    JoinAction joinAction;
    // Attempts left, from 3 down to 0. It also selects the port of the next attempt.
    int tries = 0;
    bool loggedIn = false;
    rt::Value blackList = rt::Value::object();
    std::uint32_t connectionTimeout = 0;
    std::uint32_t attempts = 0;
    std::uint32_t loginTimeout = 0;
    std::uint32_t joinTimeout = 0;
    // A rejoin waiting for its turn, and the wait the next one takes.
    std::uint32_t rejoinWait = 0;
    // Worked out when a connection is lost and read by the next rejoin; 0 or less means connect at
    // once.
    double rejoinDelay = 0;
    // Games whose connection ends soon after the room was joined.
    rt::ReconnectDelay drops;
    rt::Signal<> onGameJoined;
    IGameConnection::FailureSignal onConnectionFailed;
    IGameConnection::CommandSignal onCommandReceived;
};

// Built on first use, so code that runs during static initialisation can reach it whatever the
// order of the source files.
State& state() {
    static State s;
    return s;
}

// Zeroes the caller's id as well, so a second call does nothing and cannot cancel an event by a
// stale id.
void clearEvent(std::uint32_t& id) {
    if (id != 0) {
        Updater::timer().clearEvent(id);
        id = 0;
    }
}

// Holds no state of its own: calls pass straight to the static functions, so users of the
// interface and direct callers act on the same connection.
class GameConnection : public IGameConnection {
  public:
    void sendCommand(const std::string& command, const rt::Value& params) override {
        SFSGame::sendCommand(command, params);
    }
    bool loggedIn() const override { return SFSGame::loggedIn(); }
    void rejoin(double gameId) override { SFSGame::rejoin(gameId); }
    void disconnect() override { SFSGame::disconnect(); }
    CommandSignal& onCommandReceived() override { return SFSGame::onCommandReceived(); }
    rt::Signal<>& onGameJoined() override { return SFSGame::onGameJoined(); }
    FailureSignal& onConnectionFailed() override { return SFSGame::onConnectionFailed(); }
};

std::string debugMarkup(const std::string& message) {
    std::string escaped;
    for (char c : message) {
        // Replacing the opening bracket is enough to keep text in the message from starting a tag
        // inside the font element.
        if (c == '<') {
            escaped += "&lt;";
        } else {
            escaped += c;
        }
    }
    return "<font color='#00FF00'>" + escaped + "</font>";
}

}  // namespace

rt::Signal<>& SFSGame::onGameJoined() {
    return state().onGameJoined;
}
IGameConnection::FailureSignal& SFSGame::onConnectionFailed() {
    return state().onConnectionFailed;
}
IGameConnection::CommandSignal& SFSGame::onCommandReceived() {
    return state().onCommandReceived;
}
bool SFSGame::loggedIn() {
    return state().loggedIn;
}
rt::Value& SFSGame::blackList() {
    return state().blackList;
}
rt::RealtimeClient* SFSGame::sfs() {
    return state().sfs.get();
}
const JoinAction& SFSGame::joinAction() {
    return state().joinAction;
}
int SFSGame::tries() {
    return state().tries;
}

IGameConnection& SFSGame::connection() {
    static GameConnection c;
    return c;
}

// Timers go first, so none can fire into the cleared record. The record itself lives on, which is
// why its fields are put back one by one.
void SFSGame::reset() {
    auto& s = state();
    clearEvent(s.connectionTimeout);
    clearEvent(s.attempts);
    clearEvent(s.loginTimeout);
    clearEvent(s.joinTimeout);
    clearEvent(s.rejoinWait);
    s.rejoinDelay = 0;
    s.drops.reset();
    s.sfs.reset();
    s.joinAction = JoinAction();
    s.tries = 0;
    s.loggedIn = false;
    s.blackList = rt::Value::object();
    s.onGameJoined.removeAll();
    s.onConnectionFailed.removeAll();
    s.onCommandReceived.removeAll();
}

// For user 42 with the pseudo "Al#$$#ice" and no rejoin the result is "42#$$#Alice#$$#N". A pseudo
// of "#$#$$#$#" needs two passes: taking out the middle leaves "#$$#", which the second pass
// removes. The loop ends because each pass shortens the string.
std::string SFSGame::loginName(double userId, const std::string& storedPseudo, bool rejoin) {
    std::string pseudo = storedPseudo;
    const std::string sep = LOGIN_SEPARATOR;
    // Removing one occurrence can join two halves into a new one, hence the loop.
    for (auto at = pseudo.find(sep); at != std::string::npos; at = pseudo.find(sep)) {
        pseudo.erase(at, sep.size());
    }
    return rt::Value::numberToString(userId) + sep + pseudo + sep + (rejoin ? "Y" : "N");
}

void SFSGame::setJoinAction(std::string command, rt::Value params) {
    state().joinAction = JoinAction{std::move(command), std::move(params)};
}

void SFSGame::join(GameData& gameData) {
    // A game the player asks for starts with a clean record of drops. The rejoin path leaves that
    // record alone, so that repeated drops can add up across rejoins.
    state().drops.reset();
    gameData.setIsPrivate(false);
    setJoinAction("join", gameData.toValue());
    connect();
}

void SFSGame::createPrivate(GameData& gameData) {
    state().drops.reset();
    gameData.setIsPrivate(true);
    setJoinAction("createPrivate", gameData.toValue());
    connect();
}

void SFSGame::joinPrivate(const GameData& gameData) {
    state().drops.reset();
    setJoinAction("joinPrivate", gameData.toValue());
    connect();
}

// Replaces the stored action even when the connection has to wait, so the delayed connect finds
// the rejoin ready. A second call during the wait cancels the first through disconnect, leaving
// one timer.
void SFSGame::rejoin(double gameId) {
    setJoinAction("rejoin", rt::Value::object({{"gameId", rt::Value(gameId).toInt()}}));
    auto& s = state();
    if (s.rejoinDelay <= 0) {
        connect();
        return;
    }
    // A game server that drops each rejoin at once is not called again at once, over and over.
    disconnect();
    Log::info("[SFSGame::rejoin] in", s.rejoinDelay);
    // Must follow disconnect, which ends with stopWait and would take this message down again.
    RootLayer::get().wait("REJOINING");
    s.rejoinWait = Updater::timer().addEventFromNow(
        s.rejoinDelay,
        [] {
            // The event has fired, so its id is forgotten before connect, whose call to disconnect
            // would otherwise try to clear it.
            state().rejoinWait = 0;
            connect();
        },
        &state());
}

// Creates the client once and keeps it for later connections. The early return also keeps the
// handlers below from being added twice, which would run each step of the join twice. The
// configuration read here is therefore not read again until reset drops the client.
void SFSGame::createClient() {
    auto& s = state();
    if (s.sfs) {
        return;
    }
    s.sfs = std::make_unique<rt::RealtimeClient>();
    auto& c = *s.sfs;
    c.setDebug(Config::getBoolean("SFS_DEBUG"));
    c.setSmartConnect(Config::getBoolean("SFS_BLUEBOX"));
    // A separator the client refuses is logged and the setup goes on without it.
    if (auto sep = Config::getStr("SFS_SEPARATOR"); sep && !c.setRawProtocolSeparator(*sep)) {
        Log::warning("[SFSGame::connect] unusable SFS_SEPARATOR", *sep);
    }
    c.onConnection.add(&SFSGame::onConnection);
    c.onConnectionLost.add(&SFSGame::onConnectionLost);
    c.onLogin.add(&SFSGame::onLogin);
    c.onJoinRoom.add([](const rt::RealtimeRoom&) { onRoomJoin(); });
    ExtensionMessage::listen(c, "SFSGame", &SFSGame::onExtensionResponse,
                             {"onConnection", "onConnectionLost", "onLogin", "onJoinRoom"});
    c.onDebugMessage.add([](const std::string& m) { Log::info(debugMarkup(m)); });
}

void SFSGame::connect() {
    createClient();
    // Clears the timers and closes the socket of an earlier join. It also sets tries to 0, so the
    // count has to be set after it.
    disconnect();
    auto& s = state();
    s.tries = 3;
    try {
        // Both timers are stored before the first attempt, because that attempt can fail on the
        // spot and onJoinFailed must then find their ids to cancel them.
        s.connectionTimeout = Updater::timer().addEventFromNow(
            CONNECTION_TIMEOUT, [] { onJoinFailed("CONNECTION_TIMEOUT"); }, &state());
        s.attempts =
            Updater::timer().addInterval(ATTEMPT_INTERVAL, 3, &SFSGame::attempt, {}, &state());
        attempt();
    } catch (const std::exception& e) {
        Log::error("[SFSGame::connect]", e.what());
        onJoinFailed("SECURITY_ERROR");
    }
}

// One step of the series: connect makes the first call and the interval the later ones. Tries runs
// 3, 2, 1 over the main port and the two alternates; a further call finds 0 and reports
// CONNECTION_FAILED.
void SFSGame::attempt() {
    auto& s = state();
    if (s.tries <= 0) {
        onJoinFailed("CONNECTION_FAILED");
        return;
    }
    std::string host = Config::getStr("SFS_HOST").value_or("");
    const char* key = s.tries == 3 ? "SFS_PORT" : s.tries == 2 ? "SFS_PORT_ALT1" : "SFS_PORT_ALT2";
    int port = Config::getInt(key);
    // An alternate port left at 0 falls back to the main one, so that attempt repeats the main
    // port instead of being lost.
    if (port == 0) {
        port = Config::getInt("SFS_PORT");
    }
    if (host.empty() || port == 0) {
        onJoinFailed("SFS_CONFIG_TIMEOUT");
        return;
    }
    RootLayer::get().wait(s.joinAction.isRejoin() ? "REJOINING" : "CONNECTING");
    s.tries -= 1;
    Log::info("[SFSGame::_connect]", host, port, s.tries);
    s.sfs->connect(host, port);
}

void SFSGame::onConnection(bool success, const std::string& error) {
    auto& s = state();
    Log::info("[SFSGame::onConnection]", success, error);
    // A failed attempt is not the end of the join: the interval is still running and makes the
    // next attempt, or reports the failure when none are left.
    if (!success) {
        return;
    }
    // With the socket open both timers must go; otherwise the interval would call connect on a
    // live connection and the overall time-out would end a join that is going well.
    clearEvent(s.connectionTimeout);
    clearEvent(s.attempts);
    login();
}

void SFSGame::login() {
    auto& s = state();
    const Player& player = *Player::me();
    if (player.AMFUserId == 0 || !s.sfs) {
        Log::warning("[SFSGame::login] no logged-in player");
        return;
    }
    std::string name = loginName(player.AMFUserId, player._pseudo, s.joinAction.isRejoin());
    GameLoginProfile loginProfile = GameLoginProfile::of(player, Device::isMobile());
    rt::Value key = LocalStorage::getGlobalOption("authKey");
    // A stored value of another type, or none, leaves the profile's authKey as it was built.
    if (key.isString()) {
        loginProfile.authKey = key.asString();
    }
    std::string profile = loginProfile.toJson();
    clearEvent(s.loginTimeout);
    s.loginTimeout = Updater::timer().addEventFromNow(
        LOGIN_TIMEOUT, [] { onJoinFailed("LOGIN_TIMEOUT"); }, &state());
    Log::info("[SFSGame::login]", name);
    s.sfs->login(ZONE, name, profile);
}

// The join time-out starts whatever the result. A refused login sends no command, so the join then
// ends by JOIN_TIMEOUT unless a server message fails it sooner.
void SFSGame::onLogin(bool success, const std::string& error) {
    auto& s = state();
    Log::info("[SFSGame::onLogin]", success, error);
    clearEvent(s.loginTimeout);
    clearEvent(s.joinTimeout);
    s.joinTimeout = Updater::timer().addEventFromNow(
        JOIN_TIMEOUT, [] { onJoinFailed("JOIN_TIMEOUT"); }, &state());
    if (success) {
        sendCommand(s.joinAction.command, s.joinAction.params);
    }
}

void SFSGame::onRoomJoin() {
    auto& s = state();
    Log::info("[SFSGame::onRoomJoin]");
    clearEvent(s.joinTimeout);
    // Set on entering the room, not on login: until now a setError from the server still counts as
    // a failed join.
    s.loggedIn = true;
    // Marks when this connection became useful, so that onConnectionLost can tell how soon it
    // dropped.
    s.drops.opened(rt::Clock::current().now());
    if (s.joinAction.isRejoin()) {
        Reports::get().send("REJOIN_SUCCESS");
    }
    RootLayer::get().stopWait();
    s.onGameJoined.dispatch();
}

// Listeners get the command before it is handled here, so they see a setError or logKO ahead of
// the onConnectionFailed it leads to. A setError after the room was joined is left to them, while
// logKO ends the connection at any time.
void SFSGame::onExtensionResponse(const rt::Value& data, rt::XtProtocol protocol) {
    ExtensionMessage message = ExtensionMessage::read(data, protocol);
    const std::string& command = message.command;
    const rt::Value& params = message.params;
    if (command.empty()) {
        return;
    }
    Log::info("[SFSGame::onExtensionResponse]", command, params.toJson());
    state().onCommandReceived.dispatch(command, params);
    if (command == "setError" && !state().loggedIn) {
        onJoinFailed(params["message"].toString(), params["title"]);
    } else if (command == "logKO") {
        onJoinFailed(params["err"].toString(), "ERROR");
    }
}

void SFSGame::onConnectionLost() {
    Log::info("[SFSGame::onConnectionLost]");
    // Worked out before the dispatch, because a listener may call rejoin from inside it and rejoin
    // reads this delay.
    state().rejoinDelay = state().drops.ended(rt::Clock::current().now());
    // The live game decides on a rejoin during this dispatch, while loggedIn still holds.
    state().onCommandReceived.dispatch(
        "setError", rt::Value::object({{"message", "DISCONNECTED"}, {"title", "DISCONNECTED"}}));
    state().loggedIn = false;
}

void SFSGame::sendCommand(const std::string& command, const rt::Value& params) {
    auto& s = state();
    if (!s.sfs || !s.sfs->isConnected()) {
        return;
    }
    std::string name = command;
    // Removes the first "game." wherever it stands: "game.answer" goes out as "answer". The 5 is
    // the length of that text.
    if (auto at = name.find("game."); at != std::string::npos) {
        name.erase(at, 5);
    }
    rt::Value p = params.isNullish() ? rt::Value::object() : params;
    Log::info("[SFSGame::sendCommand]", name, p.toJson());
    s.sfs->sendXtMessage(EXTENSION, name, p, rt::XtProtocol::Json);
}

void SFSGame::disconnect() {
    auto& s = state();
    clearEvent(s.connectionTimeout);
    clearEvent(s.attempts);
    clearEvent(s.loginTimeout);
    clearEvent(s.joinTimeout);
    clearEvent(s.rejoinWait);
    s.tries = 0;
    // A socket that is still opening is closed too, so an attempt under way cannot complete after
    // the join was given up.
    if (s.sfs && (s.sfs->isConnected() || s.sfs->isConnecting())) {
        s.sfs->disconnect();
    }
    RootLayer::get().stopWait();
}

void SFSGame::onJoinFailed(const std::string& reason, const rt::Value& title) {
    Log::info("[SFSGame::onJoinFailed]", reason, title);
    // Comes before the dispatch so that a listener may start a new join from its handler without
    // having it torn down here.
    disconnect();
    state().onConnectionFailed.dispatch(reason, title);
}

}  // namespace velto
