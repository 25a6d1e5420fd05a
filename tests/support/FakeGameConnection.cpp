/*
 * Stands in for a game server by recording outgoing commands in a list and raising the join,
 * command and failure signals when a test asks. The open and logged-in flags are separate:
 * together they decide whether a send is kept and whether a disconnect is announced.
 */
#include "FakeGameConnection.h"

namespace velto::test {

void FakeGameConnection::sendCommand(const std::string& command, const rt::Value& params) {
    if (!open) {
        return;
    }
    // "game.buzz" is recorded as "buzz"; a name without "game." stays whole.
    std::string name = command;
    if (auto at = name.find("game."); at != std::string::npos) {
        name.erase(at, 5);
    }
    sent_.push_back({name, params.isNullish() ? rt::Value::object() : params});
}

void FakeGameConnection::rejoin(double gameId) {
    rejoins.push_back(gameId);
    open = false;
}

void FakeGameConnection::disconnect() {
    ++disconnects;
    bool wasOpen = open && loggedIn_;
    open = false;
    if (wasOpen) {
        loseConnection();
    }
}

void FakeGameConnection::receive(const std::string& command, const rt::Value& params) {
    commands_.dispatch(command, params);
}

void FakeGameConnection::joinRoom() {
    open = true;
    loggedIn_ = true;
    joined_.dispatch();
}

// Closing before the dispatch drops whatever a handler sends in response, while loggedIn() still
// answers true until the handlers return.
void FakeGameConnection::loseConnection() {
    open = false;
    commands_.dispatch("setError",
                       rt::Value::object({{"message", "DISCONNECTED"}, {"title", "DISCONNECTED"}}));
    loggedIn_ = false;
}

void FakeGameConnection::fail(const std::string& reason, const rt::Value& title) {
    open = false;
    failed_.dispatch(reason, title);
}

std::vector<FakeGameConnection::Sent> FakeGameConnection::take() {
    std::vector<Sent> out;
    out.swap(sent_);
    return out;
}

std::vector<std::string> FakeGameConnection::takeNames() {
    std::vector<std::string> names;
    for (const Sent& s : take()) {
        names.push_back(s.command);
    }
    return names;
}

}  // namespace velto::test
