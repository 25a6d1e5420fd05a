#pragma once

#include <optional>
#include <string>

namespace velto {

// What the buddy connection knows of one buddy; fields are filled as they become known.
struct BuddyRecord {
    std::optional<double> id;           // set when a status change created the record
    std::optional<double> userId;       // set by SFSBuddy::getBuddy
    std::optional<std::string> status;  // none while offline
    int lvl = 99;                       // availability rank, lowest first
    std::optional<std::string> pseudo;
    std::optional<bool> isBuddy;
    bool invited = false;
    bool challenged = false;

    // "waiting" 0, "playing_3" 1, "playing_2" 2, "playing_1" 3, "playing_0" 4, else 99.
    static int rankOf(const std::optional<std::string>& status);
    // Stores the status (none: offline) and its rank.
    void setStatus(std::optional<std::string> status);
};

}  // namespace velto
