#pragma once

namespace velto {

// The actions the buddy server relays to a player's buddies.
struct BuddyAction {
    static constexpr const char* SETSTATUS = "SETSTATUS";
    static constexpr const char* CONNECTED = "CONNECTED";
};

}  // namespace velto
