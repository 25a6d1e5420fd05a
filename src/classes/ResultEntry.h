#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "classes/PointsEvent.h"
#include "platform/core/Value.h"

namespace velto {

// One player's standing after a question (an item of "result").
struct ResultEntry {
    std::int32_t AMFUserId = 0;
    std::int32_t rank = 0;
    std::optional<double> score;                     // none when the server sent none
    std::optional<std::vector<PointsEvent>> points;  // the score steps to animate, in order

    static ResultEntry fromValue(const rt::Value& record);
};

}  // namespace velto
