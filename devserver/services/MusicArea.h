#pragma once

namespace devserver {

class DevServer;

// The way into a game: the game zone's address (getSfsConfig) and the playlist catalogue
// (getmusic/playlists, getmusic/getallplaylists, getmusic/unlockPlaylist) over a small fixed
// catalogue. Unlocks live in memory for the life of the process; every call needs a session
// and must name the user its key belongs to.
class MusicArea {
  public:
    static void install(DevServer& server);

    // The playlists of the catalogue, by role.
    static constexpr const char* FEATURED_ID = "101";
    static constexpr const char* LOCKED_ID = "102";
    static constexpr const char* PROGRAMMED_ID = "103";
    static constexpr const char* MASTER_ID = "104";
    // Listed by getallplaylists only.
    static constexpr const char* EXTRA_ID = "105";
    static constexpr const char* PRICING_PROFILE = "STD";
    static constexpr const char* COIN_PRICING_ID = "STD_COIN";
    static constexpr const char* TOKEN_PRICING_ID = "STD_TOKEN";
};

}  // namespace devserver
