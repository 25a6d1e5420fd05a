#include "classes/GameLoginProfile.h"

#include <cmath>

namespace velto {

namespace {

rt::Value textOrNull(const rt::Value& v) {
    return v.isNullish() ? rt::Value::null() : rt::Value(v.toString());
}

}  // namespace

GameLoginProfile GameLoginProfile::of(const ConnectionPlayer& player, bool mobile) {
    GameLoginProfile p;
    p.mobile = mobile;
    p.level = player.level;
    p.country = textOrNull(player.country);
    if (player.avatarProps.isString()) {
        auto decoded = rt::Value::parseJson(player.avatarProps.asString());
        if (decoded && decoded->isObject()) {
            p.avatarProps = *decoded;
        }
    }
    p.gender = player.gender;
    p.fuid = textOrNull(player.fuid);
    p.rating = player.rating;
    p.nbGamesWon = player.stats["nbGamesWon"].toNumber();
    p.nbKoGiven = player.stats["nbKoGiven"].toNumber();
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
