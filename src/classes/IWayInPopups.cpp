/*
 * Lets the play and join flow go on without opening a popup: the nickname request saves a
 * generated pseudo, and the other requests here leave a line in the log.
 */
#include "classes/IWayInPopups.h"

#include "classes/Player.h"
#include "utils/Log.h"

namespace velto {

void StandInWayInPopups::showPlaylists() {
    Log::warning("[GameMode] no play chooser yet");
}

void StandInWayInPopups::showJoinPrivateGame(const std::optional<std::string>&, bool, bool,
                                             std::function<void(std::optional<GameData>)>) {
    Log::warning("[GameMode] no join-by-code popup yet");
}

void StandInWayInPopups::showFriendsCenter() {
    Log::warning("[GameMode] no friends centre yet");
}

void StandInWayInPopups::showAllPlaylists(bool) {
    Log::warning("[GameMode] no playlist list yet");
}

void StandInWayInPopups::showUnlockPlaylist(const std::string&, bool) {
    Log::warning("[GameMode] no unlock dialog yet");
}

void StandInWayInPopups::showNoCredit(const std::string& origin, std::function<void()> closed) {
    Log::warning("[GameMode] no out-of-credits offer yet, origin ", origin);
    // `closed` runs inside this call, so the caller gets its answer before showNoCredit returns.
    // Calling an empty std::function would throw, hence the test.
    if (closed) {
        closed();
    }
}

void StandInWayInPopups::showSavePseudo(std::function<void(bool)> done) {
    // The game server seats nobody without a pseudo.
    auto& me = Player::me();
    // The remainder keeps at most six digits: id 12345678 gives "Guest345678", and id 42 gives
    // "Guest42", without padding.
    std::string pseudo = "Guest" + std::to_string(me->AMFUserId % 1000000);
    me->savePseudo(
        pseudo,
        [done](const rt::Value& reply) {
            if (done) {
                done(reply["result"].toBoolean());
            }
        },
        [done](const rt::Value&) {
            if (done) {
                done(false);
            }
        });
}

}  // namespace velto
