#pragma once

#include <cstdint>

#include "platform/core/Value.h"

namespace velto {

// One gauge of the end-of-game result.
struct ResultStat {
    double newValue = 0;  // "new": after this game
    double old = 0;
    double floor = 0;
    double step = 0;
    double next = 0;
    double delta = 0;
    std::int32_t nbTokens = 0;  // tokens won by filling the gauge; levels gained for xp

    static ResultStat fromValue(const rt::Value& record);
};

// The end-of-game result ("gameResult"), shown answers, velto, victories, xp.
struct GameRewards {
    bool win = false;
    ResultStat answers;
    ResultStat velto;
    ResultStat victories;
    ResultStat xp;
    rt::Value raw;  // the payload as received

    static GameRewards fromValue(const rt::Value& record);
};

}  // namespace velto
