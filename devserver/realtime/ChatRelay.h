#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/core/Value.h"

namespace devserver {

class DevState;
class GameDirector;

// The chat's guard in every game of the game zone: abuse reports are recorded, and a player
// reported by several others is warned, then loses the chat for the rest of the game.
class ChatRelay {
  public:
    using Send =
        std::function<void(double userId, const std::string& command, const rt::Value& params)>;

    // Distinct players' reports that warn the suspect, then that take their chat away.
    static constexpr int WARN_AFTER = 1;
    static constexpr int DISABLE_AFTER = 2;

    explicit ChatRelay(DevState& state) : state_(state) {}

    // A command of a seated player; true when it is handled here (the director must not see
    // it), false to pass it on.
    bool onCommand(const GameDirector& game, double userId, const std::string& command,
                   const rt::Value& params, const Send& send);
    // The game is gone.
    void forget(double gameId);

    bool chatDisabled(double gameId, double userId) const;

  private:
    struct GameRecord {
        std::map<double, std::set<double>> reporters;  // suspect -> who reported them
        std::set<double> muted;
    };

    void reportAbuse(const GameDirector& game, double userId, const rt::Value& params,
                     const Send& send);

    DevState& state_;
    std::map<double, GameRecord> games_;
};

}  // namespace devserver
