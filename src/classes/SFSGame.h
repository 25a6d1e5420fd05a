#pragma once

#include <cstdint>
#include <string>

#include "classes/GameData.h"
#include "classes/IGameConnection.h"
#include "classes/JoinAction.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"

namespace velto {

// The game-server connection: one real-time socket through which the local player joins one
// live game and then exchanges game commands with the server. All static, for the whole run.
class SFSGame {
  public:
    static constexpr const char* ZONE = "veltora";
    static constexpr const char* EXTENSION = "veltora";
    static constexpr const char* LOGIN_SEPARATOR = "#$$#";
    static constexpr double CONNECTION_TIMEOUT = 20000;
    static constexpr double ATTEMPT_INTERVAL = 5000;
    static constexpr double LOGIN_TIMEOUT = 5000;
    static constexpr double JOIN_TIMEOUT = 5000;

    // Join entry points: each sets the pending join action, then connects. `isPrivate` is
    // written into the caller's own record.
    static void join(GameData& gameData);
    static void createPrivate(GameData& gameData);
    static void joinPrivate(const GameData& gameData);
    static void rejoin(double gameId);

    // Starts over: closes any connection, then three attempts over the main and alternate
    // ports, under an overall time-out.
    static void connect();
    static void login();
    // Dropped without notice when there is no connection; "game." is taken off the name and
    // null params go out as {}.
    static void sendCommand(const std::string& command, const rt::Value& params = rt::Value());
    // Cancels the pending join's time-outs and attempts and closes the connection; keeps
    // `loggedIn` and the join action.
    static void disconnect();

    static rt::Signal<>& onGameJoined();
    static IGameConnection::FailureSignal& onConnectionFailed();  // reason, title (may be null)
    static IGameConnection::CommandSignal& onCommandReceived();   // command, params

    static bool loggedIn();
    // User ids the local player reported for abuse during the run, each mapped to true.
    static rt::Value& blackList();
    // The client object, null before the first connection.
    static rt::RealtimeClient* sfs();
    static const JoinAction& joinAction();
    static int tries();

    // The connection as a live game sees it.
    static IGameConnection& connection();

    // User id, the stored pseudo and Y (rejoin) or N, joined by the separator. A separator
    // inside the pseudo is removed so that it cannot add or shift the server's fields.
    static std::string loginName(double userId, const std::string& storedPseudo, bool rejoin);

    // Tests: back to the start of the run (the client object is dropped).
    static void reset();

  private:
    static void createClient();
    static void attempt();
    static void onConnection(bool success, const std::string& error);
    static void onLogin(bool success, const std::string& error);
    static void onRoomJoin();
    static void onExtensionResponse(const rt::Value& data, rt::XtProtocol protocol);
    static void onConnectionLost();
    static void onJoinFailed(const std::string& reason, const rt::Value& title = "ERROR");
    static void setJoinAction(std::string command, rt::Value params);
};

}  // namespace velto
