#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A player buzzed ("onBuzz"); also made by the live game for the local player's early buzz.
struct BuzzNotice {
    static constexpr const char* STRONG = "strong";
    static constexpr const char* SOFT = "soft";

    std::int32_t AMFUserId = 0;
    std::string buzzType;  // "strong": granted; anything else: not granted
    double time = 0;       // buzz time since the question start, ms
    double timeLeft = 0;   // the countdown is adjusted to it unless pauseTime is set
    double pauseTime = 0;  // when non-zero, the countdown pauses at this time left

    bool isStrong() const { return buzzType == STRONG; }
    static BuzzNotice fromValue(const rt::Value& record);
};

}  // namespace velto
