#pragma once

#include <optional>
#include <string>

namespace devserver {

class DevServer;

// The way into a game: the game zone's address (getSfsConfig) and the playlist catalogue
// (getmusic/playlists, getmusic/getallplaylists, getmusic/unlockPlaylist) over a small fixed
// catalogue. An unlock is paid from the user's wallet in the currency of the price chosen and
// refused with "NO_COIN" or "NO_TOKEN" when the wallet is short. Unlocks are kept in the store
// (DevState); every call needs a session and must name the user its key belongs to.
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
    // The price of an unlock in each currency of the pricing profile.
    static constexpr int UNLOCK_COINS = 30;
    static constexpr int UNLOCK_TOKENS = 3;
    // The price of one game on a playlist that is not free.
    static constexpr int GAME_TOKENS = 1;
    static constexpr int GAME_COINS = 10;

    // What the game server charges for a game on a playlist of the catalogue, whatever charge
    // mode the client asked for beyond its choice of coins over tokens.
    struct GameCharge {
        std::string label;
        std::string currency;  // "TOKEN", "COIN", "MASTER"; empty for a free game
        int amount = 0;
    };
    // No value for a playlist the catalogue does not offer for play; `unlocked`: the user
    // has unlocked that playlist.
    static std::optional<GameCharge> gameCharge(const std::string& playlistId,
                                                const std::string& askedMode, bool unlocked);
};

}  // namespace devserver
