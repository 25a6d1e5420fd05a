/*
 * Offers a small fixed set of playlists and decides what each costs to unlock or to play. The
 * listing endpoints describe them with prices and preview extracts. An unlock spends from the
 * player's wallet and marks the playlist in DevState, and the next catalogue lists it as unlocked.
 * gameCharge prices a single game from the same set but takes no payment itself. LOCKED_ID and
 * EXTRA_ID are the playlists that can be locked; catalogue, gameCharge and the unlock handler each
 * name them, so the three must agree.
 */
#include "services/MusicArea.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>

#include "DevServer.h"
#include "realtime/QuestionBank.h"

namespace devserver {

namespace {

// Three preview extracts of the question bank for each playlist, taken in turn.
rt::Value previews(const std::string& id, const std::string& base) {
    const auto& tracks = QuestionBank::tracks();
    // Playlist n starts at track 3n, so neighbouring ids share no track while the bank is large
    // enough. Id "2" takes tracks 6, 7 and 8; with only 7 tracks the modulo wraps and it takes 6,
    // 0 and 1. The id must be numeric and the bank must hold at least one track.
    int first = static_cast<int>(rt::Value::stringToNumber(id)) * 3;
    rt::Value list = rt::Value::array({});
    for (int i = 0; i < 3; ++i) {
        list.push(QuestionBank::extractSource(tracks[(first + i) % tracks.size()], base));
    }
    return list;
}

// The image paths are relative to the root of the server, while the extracts receive `base`.
rt::Value playlist(const std::string& id, const std::string& label, const std::string& base) {
    return rt::Value::object({{"id", id},
                              {"playlistLbl", label},
                              {"imgUrl", "/images/playlists/med/" + id + ".png"},
                              {"thumbUrl", "/images/playlists/small/" + id + ".png"},
                              {"extracts", previews(id, base)},
                              {"pricingProfile", MusicArea::PRICING_PROFILE},
                              {"xpBoost", 1}});
}

rt::Value listedPlaylists(const std::string& base) {
    return rt::Value::array({playlist(MusicArea::FEATURED_ID, "Pop hits", base),
                             playlist(MusicArea::LOCKED_ID, "Rock legends", base),
                             playlist(MusicArea::PROGRAMMED_ID, "Eighties", base),
                             playlist(MusicArea::MASTER_ID, "Masters of soul", base)});
}

// The extra playlist is added only here, so the catalogue does not describe it under "playlists",
// though it can name it as unlocked. A playlist added to listedPlaylists is included here by
// itself.
rt::Value allPlaylists(const std::string& base) {
    rt::Value all = listedPlaylists(base);
    all.push(playlist(MusicArea::EXTRA_ID, "Jazz corner", base));
    return all;
}

// Only ids are compared, so an empty base will do.
bool known(const std::string& id) {
    rt::Value all = allPlaylists("");
    for (const rt::Value& p : all.asArray()) {
        if (p["id"].toString() == id) {
            return true;
        }
    }
    return false;
}

double nowSeconds() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

rt::Value catalogue(const std::set<std::string>& unlocked, const std::string& base) {
    // Taken once, so that "ts" and the programming window agree: "tStart" is exactly an hour
    // before "ts" and "tEnd" an hour after.
    double now = nowSeconds();
    rt::Value unlockedList = rt::Value::array({});
    rt::Value jukebox = rt::Value::array({});
    for (const char* id : {MusicArea::LOCKED_ID, MusicArea::EXTRA_ID}) {
        if (unlocked.count(id)) {
            unlockedList.push(rt::Value::object({{"playlistId", id}, {"nbFree", 3}}));
        } else if (std::string(id) == MusicArea::LOCKED_ID) {
            // Only LOCKED_ID is put up for sale here. While EXTRA_ID is locked it appears in
            // neither list.
            jukebox.push(rt::Value::object({{"playlistId", id}}));
        }
    }
    // Keyed by the profile name that each playlist carries as "pricingProfile". The ids and
    // amounts are the constants that the unlock handler checks and spends, so the price shown is
    // the price paid.
    rt::Value pricing = rt::Value::object(
        {{MusicArea::PRICING_PROFILE,
          rt::Value::array({rt::Value::object({{"id", MusicArea::COIN_PRICING_ID},
                                               {"cur", "COIN"},
                                               {"amount", MusicArea::UNLOCK_COINS},
                                               {"lbl", "COINS"}}),
                            rt::Value::object({{"id", MusicArea::TOKEN_PRICING_ID},
                                               {"cur", "TOKEN"},
                                               {"amount", MusicArea::UNLOCK_TOKENS},
                                               {"lbl", "TOKENS"}})})}});
    // The featured playlist has -1 free games, meaning no limit, and gameCharge accordingly
    // charges nothing for it.
    return rt::Value::object(
        {{"maintenance", 0},
         {"ts", now},
         {"playlists", listedPlaylists(base)},
         {"featured", rt::Value::array({rt::Value::object(
                          {{"playlistId", MusicArea::FEATURED_ID}, {"nbFree", -1}})})},
         {"unlocked", unlockedList},
         // A window open for the next hour.
         {"programming",
          rt::Value::array({rt::Value::object({{"playlistId", MusicArea::PROGRAMMED_ID},
                                               {"tStart", now - 3600},
                                               {"tEnd", now + 3600}})})},
         {"jukebox", jukebox},
         {"masters", rt::Value::array({rt::Value::object(
                         {{"playlistId", MusicArea::MASTER_ID}, {"nbAccess", 1}})})},
         {"pricing", pricing}});
}

// Every call names its user, who must be the one of the session key.
bool sameUser(const JsonRequest& req) {
    // The session user is tested first because the comparison reads it. Handlers that pass this
    // check may use *req.userId freely.
    return req.userId && rt::Value::stringToNumber(req.param("userId")) == *req.userId;
}

}  // namespace

// No value means the game may not start, either because the playlist is unknown or because it is
// still locked. An empty currency with amount 0 is a free game, so callers must tell the two
// apart.
std::optional<MusicArea::GameCharge> MusicArea::gameCharge(const std::string& playlistId,
                                                           const std::string& askedMode,
                                                           bool unlocked) {
    std::string label;
    const rt::Value all = allPlaylists("");
    for (const rt::Value& p : all.asArray()) {
        if (p["id"].toString() == playlistId) {
            label = p["playlistLbl"].toString();
        }
    }
    // An empty label stands for "not found", which holds as long as each playlist has a label.
    if (label.empty()) {
        return std::nullopt;
    }
    GameCharge charge{label, "", 0};
    if (playlistId == FEATURED_ID) {
        return charge;  // listed with unlimited free games
    }
    // A master playlist costs one master whatever mode was asked for.
    if (playlistId == MASTER_ID) {
        return GameCharge{label, "MASTER", 1};
    }
    bool lockable = playlistId == LOCKED_ID || playlistId == EXTRA_ID;
    // Comes before the modes are looked at, so offering coins or tokens for a single game does not
    // get round the lock.
    if (lockable && !unlocked) {
        return std::nullopt;
    }
    // An unlocked playlist plays free while the player asks for its free games.
    if (lockable && askedMode == "UNLOCK") {
        return charge;
    }
    if (askedMode == "COIN") {
        return GameCharge{label, "COIN", GAME_COINS};
    }
    // Also the answer to a mode that is not known, and to "UNLOCK" on a playlist that is never
    // locked, such as PROGRAMMED_ID.
    return GameCharge{label, "TOKEN", GAME_TOKENS};
}

void MusicArea::install(DevServer& server) {
    auto& json = server.jsonService();

    json.add(
        "getSfsConfig",
        [](const JsonRequest& req) {
            if (!sameUser(req)) {
                return JsonReply::failure("USER_MISMATCH", 403);
            }
            // All three entries carry the same port, under the names that getConfig uses too.
            int port = req.state.gamePort();
            return JsonReply::ok(rt::Value::object({{"SFS_HOST", "127.0.0.1"},
                                                    {"SFS_PORT", port},
                                                    {"SFS_PORT_ALT1", port},
                                                    {"SFS_PORT_ALT2", port}}));
        },
        true);

    json.add(
        "getmusic/playlists",
        [](const JsonRequest& req) {
            if (!sameUser(req)) {
                return JsonReply::failure("USER_MISMATCH", 403);
            }
            // The base address of the request goes into the extract addresses, so the client
            // fetches them from the host it already reached.
            return JsonReply::ok(catalogue(req.state.unlockedPlaylists(*req.userId), req.baseUrl));
        },
        true);

    json.add(
        "getmusic/getallplaylists",
        [](const JsonRequest& req) {
            if (!sameUser(req)) {
                return JsonReply::failure("USER_MISMATCH", 403);
            }
            return JsonReply::ok(allPlaylists(req.baseUrl));
        },
        true);

    json.add(
        "getmusic/unlockPlaylist",
        [](const JsonRequest& req) {
            if (!sameUser(req)) {
                return JsonReply::failure("USER_MISMATCH", 403);
            }
            std::string id = req.param("playlistId");
            std::string pricingId = req.param("pricingId");
            // Unknown ids are failures with a 404. A purchase that merely cannot go ahead is a
            // normal reply with "success" false, so the client can tell the two cases apart.
            if (!known(id)) {
                return JsonReply::failure("UNKNOWN_PLAYLIST", 404);
            }
            if (pricingId != COIN_PRICING_ID && pricingId != TOKEN_PRICING_ID) {
                return JsonReply::failure("UNKNOWN_PRICING", 404);
            }
            // The check, the payment and the unlock stand or fall together.
            return req.state.database().transaction([&](Database&) {
                // Only a playlist that is not playable already can be bought.
                bool lockable = id == LOCKED_ID || id == EXTRA_ID;
                // Buying the same playlist twice stops here, before anything is spent. The reply
                // carries no "error", unlike the one for a lack of funds.
                if (!lockable || req.state.isUnlocked(*req.userId, id)) {
                    return JsonReply::ok(rt::Value::object({{"success", false}}));
                }
                bool coins = pricingId == COIN_PRICING_ID;
                // Has to succeed before the playlist is marked; when it returns false the reply
                // names the currency that was short and nothing is unlocked.
                if (!req.state.spend(*req.userId, coins ? "COIN" : "TOKEN",
                                     coins ? UNLOCK_COINS : UNLOCK_TOKENS)) {
                    return JsonReply::ok(rt::Value::object(
                        {{"success", false}, {"error", coins ? "NO_COIN" : "NO_TOKEN"}}));
                }
                req.state.markUnlocked(*req.userId, id);
                return JsonReply::ok(rt::Value::object({{"success", true}}));
            });
        },
        true);
}

}  // namespace devserver
