/*
 * Finds a private game's host and sets the level that host sees, higher once two humans are
 * present.
 */
#include "realtime/PrivateGames.h"

#include "realtime/GameDirector.h"

namespace devserver {

double PrivateGames::hostOf(double gameId) const {
    auto it = hosts_.find(gameId);
    return it == hosts_.end() ? 0 : it->second;
}

int PrivateGames::level(const GameDirector& game) {
    return game.humansPresent() >= 2 ? LEVEL_WITH_PLAYERS : LEVEL_ALONE;
}

rt::Value PrivateGames::masterStatus(const GameDirector& game, const rt::Value& params) {
    // The level goes on a clone, so the caller's record keeps its own.
    rt::Value out = params.clone();
    if (game.isPrivate() && !game.started()) {
        out.set("level", level(game));
    }
    return out;
}

}  // namespace devserver
