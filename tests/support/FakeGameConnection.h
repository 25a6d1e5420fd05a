#pragma once

#include <string>
#include <vector>

#include "classes/IGameConnection.h"

namespace velto::test {

// A game-server connection that records what the game sends and lets a test play the server.
class FakeGameConnection : public IGameConnection {
  public:
    struct Sent {
        std::string command;
        rt::Value params;
    };

    void sendCommand(const std::string& command, const rt::Value& params) override;
    bool loggedIn() const override { return loggedIn_; }
    void rejoin(double gameId) override;
    void disconnect() override;
    CommandSignal& onCommandReceived() override { return commands_; }
    rt::Signal<>& onGameJoined() override { return joined_; }
    FailureSignal& onConnectionFailed() override { return failed_; }

    // The server's side.
    void receive(const std::string& command, const rt::Value& params = rt::Value());
    // The room is joined (after a first join or a rejoin).
    void joinRoom();
    // The socket closes: "setError" DISCONNECTED goes out while still logged in, as the real
    // connection does, then the login is lost.
    void loseConnection();
    // The pending join or rejoin fails.
    void fail(const std::string& reason, const rt::Value& title = "ERROR");

    // Sent commands, oldest first; `take` returns and forgets them.
    const std::vector<Sent>& sent() const { return sent_; }
    std::vector<Sent> take();
    // Names of the sent commands, "buzz", "answer" ...
    std::vector<std::string> takeNames();
    std::vector<double> rejoins;
    int disconnects = 0;
    // While false, sent commands are dropped as a closed socket would.
    bool open = true;

  private:
    bool loggedIn_ = false;
    std::vector<Sent> sent_;
    CommandSignal commands_;
    rt::Signal<> joined_;
    FailureSignal failed_;
};

}  // namespace velto::test
