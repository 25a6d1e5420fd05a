#pragma once

#include <string>

#include "platform/core/Value.h"

namespace velto {

// The first command sent to the game server after the login: a join, a private game's
// creation or join, or a rejoin of a running game.
struct JoinAction {
    std::string command;  // "join", "createPrivate", "joinPrivate" or "rejoin"
    rt::Value params;

    bool isRejoin() const { return command == "rejoin"; }
};

}  // namespace velto
