#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The server's judgement of one player's answer ("onAnswer").
struct AnswerResult {
    std::int32_t AMFUserId = 0;
    // The answer as desks show it; may be empty or carry an in-band token ("[CORRECT]").
    std::optional<std::string> label;
    bool success = false;
    double time = 0;  // the player's buzz time; replaces the desk's when non-zero
    // The player's new total (the duel energy in round 3); none when the server sent none.
    std::optional<double> score;
    double penalty = 0;     // buzzer penalty of the local player, ms
    double resumeTime = 0;  // when non-zero, the countdown resumes at this time left

    static AnswerResult fromValue(const rt::Value& record);
};

}  // namespace velto
