/*
 * Builds a game zone and a buddy zone, puts a real-time server on top of each, and answers one
 * gateway call from the game's live state. The zones are made before the servers, which hold
 * references to them. Ports and a fresh take-over word reach the shared state only when both
 * servers listen, and the gateway call is answered with false until then.
 */
#include "realtime/RealtimeZones.h"

#include <sys/random.h>

#include "DevServer.h"
#include "realtime/TempAnswerCheck.h"

namespace devserver {

RealtimeZones::RealtimeZones(int gamePort, int buddyPort)
    : wantedGamePort_(gamePort), wantedBuddyPort_(buddyPort) {}

RealtimeZones::~RealtimeZones() {
    stop();
}

std::string RealtimeZones::freshTakeOverWord() {
    unsigned char bytes[9];
    std::size_t got = 0;
    // The system call may return fewer bytes than asked, or -1 when interrupted, so it repeats
    // until the buffer is full.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        }
    }
    std::string word;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // The fifth letter is the capital one: a byte of 27 gives 'b' elsewhere and 'B' here.
        char base = i == 4 ? 'A' : 'a';
        word += static_cast<char>(base + bytes[i] % 26);
    }
    return word;
}

void RealtimeZones::install(DevServer& server) {
    server.gateway().add("checkTempAnswer", [this](const RemotingCall& call) {
        bool keep = false;
        // The flag is tested first because the server pointer is null before the first start.
        if (running_ && call.userId) {
            gameServer_->withLock([&] {
                keep = TempAnswerCheck::answer(*call.userId, call.args, [&](double userId) {
                    GameDirector* game = gameZone_->gameOf(userId);
                    return game ? game->floorOf(userId) : std::nullopt;
                });
            });
        }
        return RemotingOutcome::result(rt::Value(keep));
    });
}

bool RealtimeZones::start(DevServer& server) {
    DevState& state = server.state();
    gameZone_ = std::make_unique<GameZone>(state, server.baseUrl());
    buddyZone_ = std::make_unique<BuddyZone>(state);
    gameServer_ = std::make_unique<RealtimeServer>(*gameZone_);
    buddyServer_ = std::make_unique<RealtimeServer>(*buddyZone_);
    // A failed game server skips the buddy server; a failed buddy server has the running game
    // server stopped again.
    if (!gameServer_->start(wantedGamePort_) || !buddyServer_->start(wantedBuddyPort_)) {
        stop();
        return false;
    }
    state.setGamePort(gameServer_->port());
    state.setBuddyPort(buddyServer_->port());
    state.setBuddyTakeOverWord(freshTakeOverWord());
    running_ = true;
    return true;
}

void RealtimeZones::stop() {
    running_ = false;
    if (gameServer_) {
        gameServer_->stop();
    }
    if (buddyServer_) {
        buddyServer_->stop();
    }
}

}  // namespace devserver
