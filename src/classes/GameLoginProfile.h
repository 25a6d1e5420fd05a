#pragma once

#include <string>

#include "platform/core/Value.h"

namespace velto {

class Player;

// What the game server learns of the player at login, sent as the login's password.
struct GameLoginProfile {
    bool mobile = false;
    int level = 0;
    rt::Value country = rt::Value::null();
    rt::Value avatarProps = rt::Value::null();  // the decoded avatar description, or null
    std::string gender;
    rt::Value fuid = rt::Value::null();
    double rating = 0;
    double nbGamesWon = 0;
    double nbKoGiven = 0;
    // The session key, so that the game server can tell who logs in; never logged.
    std::string authKey;

    static GameLoginProfile of(const Player& player, bool mobile);
    rt::Value toValue() const;
    std::string toJson() const { return toValue().toJson(); }
};

}  // namespace velto
