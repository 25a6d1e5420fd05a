#pragma once

#include <map>
#include <string>

#include "platform/core/Value.h"

namespace rt {

// A user as the real-time server describes it inside a room.
struct RealtimeUser {
    int id = -1;
    std::string name;
    bool moderator = false;
    bool spectator = false;
    int playerId = -1;  // slot in a game room, -1 for spectators and plain rooms
    Value variables = Value::object();
};

// A room of the zone, merged from room lists and kept with its users once joined.
struct RealtimeRoom {
    int id = -1;
    std::string name;
    int maxUsers = 0;
    int maxSpectators = 0;
    bool temporary = false;
    bool game = false;
    bool priv = false;  // password-protected
    bool limbo = false;
    int userCount = 0;
    int spectatorCount = 0;
    Value variables = Value::object();
    std::map<int, RealtimeUser> users;
};

// One entry of the server-side buddy list.
struct RealtimeBuddy {
    int id = -1;  // -1 while offline
    std::string name;
    bool online = false;
    bool blocked = false;
    Value variables = Value::object();
};

}  // namespace rt
