/*
 * Copies the player's public state into a plain record and turns that record into the login value.
 * of() leaves the session key empty, so the caller has to fill it in before serializing if it is
 * to be sent.
 */
#include "classes/GameLoginProfile.h"

#include <cmath>

#include "classes/Player.h"

namespace velto {

GameLoginProfile GameLoginProfile::of(const Player& player, bool mobile) {
    GameLoginProfile p;
    p.mobile = mobile;
    p.level = player.level;
    p.country = player.country ? rt::Value(*player.country) : rt::Value::null();
    if (player.avatarProps) {
        // Text that fails to parse, or parses to something other than an object, leaves the field
        // null.
        auto decoded = rt::Value::parseJson(*player.avatarProps);
        if (decoded && decoded->isObject()) {
            p.avatarProps = *decoded;
        }
    }
    p.gender = player.gender();
    p.fuid = player.fuid ? rt::Value(*player.fuid) : rt::Value::null();
    p.rating = player.rating;
    p.nbGamesWon = player.stats["nbGamesWon"].toNumber();
    p.nbKoGiven = player.stats["nbKoGiven"].toNumber();
    // A stat that does not convert to a number arrives as NaN, which JSON cannot represent, so it
    // counts as 0.
    if (std::isnan(p.nbGamesWon)) {
        p.nbGamesWon = 0;
    }
    if (std::isnan(p.nbKoGiven)) {
        p.nbKoGiven = 0;
    }
    return p;
}

rt::Value GameLoginProfile::toValue() const {
    rt::Value v = rt::Value::object(
        {{"mobile", mobile},
         {"level", level},
         {"country", country},
         {"avatarProps", avatarProps},
         {"gender", gender},
         {"fuid", fuid},
         {"rating", rating},
         {"stats", rt::Value::object({{"nbGamesWon", nbGamesWon}, {"nbKoGiven", nbKoGiven}})}});
    if (!authKey.empty()) {
        v.set("authKey", authKey);
    }
    return v;
}

}  // namespace velto
