#pragma once

#include <string>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// What a live game needs of its game-server connection. The real-time connection implements
// it; tests drive a recording fake.
class IGameConnection {
  public:
    // (command, params): every command from the server, and the "setError" {message, title}
    // "DISCONNECTED" of a lost connection, dispatched while `loggedIn` still holds.
    using CommandSignal = rt::Signal<const std::string&, const rt::Value&>;
    // (reason, title): a join or rejoin failed; the title may be null.
    using FailureSignal = rt::Signal<const std::string&, const rt::Value&>;

    virtual ~IGameConnection() = default;

    // Sends one command; without an open connection it is dropped silently.
    virtual void sendCommand(const std::string& command, const rt::Value& params) = 0;
    // The game room is joined (cleared only after a lost connection has been reported).
    virtual bool loggedIn() const = 0;
    // Connects again and rejoins the running game.
    virtual void rejoin(double gameId) = 0;
    // Closes the connection and cancels a pending join.
    virtual void disconnect() = 0;

    virtual CommandSignal& onCommandReceived() = 0;
    virtual rt::Signal<>& onGameJoined() = 0;
    virtual FailureSignal& onConnectionFailed() = 0;
};

}  // namespace velto
