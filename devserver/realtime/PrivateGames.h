#pragma once

#include <map>
#include <string>

#include "platform/core/Value.h"

namespace devserver {

class GameDirector;

// What the game zone knows of its private games beyond the director's course: who created
// each one (its host), and the host's rights while it waits: open it to the public alone,
// start it too once another player is there.
class PrivateGames {
  public:
    static constexpr int LEVEL_ALONE = 2;
    static constexpr int LEVEL_WITH_PLAYERS = 3;

    void created(double gameId, double hostId) { hosts_[gameId] = hostId; }
    void forget(double gameId) { hosts_.erase(gameId); }
    // 0 when the game is public or unknown.
    double hostOf(double gameId) const;

    // The master status the host is to see now.
    static int level(const GameDirector& game);
    // A director's "setMasterStatus" with the level this zone gives.
    static rt::Value masterStatus(const GameDirector& game, const rt::Value& params);

  private:
    std::map<double, double> hosts_;
};

}  // namespace devserver
