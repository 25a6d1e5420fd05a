#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A text to show: the server's "messageReceived" and the game's own notices.
struct GameMessage {
    static constexpr double DEFAULT_DURATION = 5000;

    std::string message;  // banner texts are markup; a sender's text is plain
    std::string type = "NORMAL";
    std::int32_t sender = 0;  // 0: no sender, the banner
    double duration = DEFAULT_DURATION;

    static GameMessage fromValue(const rt::Value& record);
};

}  // namespace velto
