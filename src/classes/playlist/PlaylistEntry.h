#pragma once

#include <memory>
#include <optional>
#include <string>

#include "classes/playlist/PlaylistInfo.h"
#include "platform/core/Value.h"

namespace velto {

// One item of a catalogue list: the server's fields and the four the catalogue sets (`type`,
// `price`, `priceType`, `playlist`).
struct PlaylistEntry {
    static constexpr const char* FEATURED = "FEATURED";
    static constexpr const char* UNLOCKED = "UNLOCKED";
    static constexpr const char* OPENED = "OPENED";
    static constexpr const char* TEMP = "TEMP";
    static constexpr const char* NEXT = "NEXT";
    static constexpr const char* LOCKED = "LOCKED";
    static constexpr const char* MASTER = "MASTER";
    static constexpr const char* MASTER_NEXT = "MASTER_NEXT";
    static constexpr const char* MASTER_OFF = "MASTER_OFF";
    static constexpr const char* ALL = "ALL";
    static constexpr const char* PRIVATE = "PRIVATE";

    std::optional<std::string> playlistId;
    std::optional<double> nbFree;  // above 0 a count, below 0 unlimited
    double tStart = 0;             // seconds; 0 for no bound
    double tEnd = 0;
    double nbAccess = 0;
    rt::Value overload;
    rt::Value sfsId;
    std::optional<double> xpBoost;
    std::optional<int> nbFreeGames;

    std::string type;  // "" once a programmed window is over
    int price = 0;
    std::string priceType;
    PlaylistInfoPtr playlist;

    static std::shared_ptr<PlaylistEntry> fromValue(const rt::Value& record);

    // Free games left, the unlimited ones included.
    bool hasFreeGames() const { return nbFree.value_or(0) != 0; }
};

using PlaylistEntryPtr = std::shared_ptr<PlaylistEntry>;

}  // namespace velto
