#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classes/ExtractSource.h"
#include "platform/core/Value.h"

namespace velto {

// One question of a live game, from "initQuestion", completed by "altAnswers" and "reveal".
class Extract {
  public:
    static constexpr std::int32_t DEFAULT_TOPIC = 14;

    // A missing, zero, false or empty key gives the field's default; the answer fields never
    // come from the payload.
    explicit Extract(const rt::Value& data = rt::Value());

    bool hasChoices() const { return !altAnswers.empty(); }
    // The picture address of that kind ("artist", "album"), decoded when the question is
    // encrypted; "" when none.
    std::string pictureUrl(const std::string& kind) const;

    std::int32_t questType = 1;  // 1 find the artist, 2 or 3 the title
    std::int32_t questOrder = 0;
    std::int32_t questTotal = 0;
    std::int32_t points = 0;
    std::int32_t negPoints = 0;
    std::int32_t id = 0;
    std::int32_t trackId = 0;
    std::optional<std::vector<ExtractSource>> extracts;  // none: the question plays nothing
    std::string theme;
    std::int32_t topicId = DEFAULT_TOPIC;
    std::optional<std::string> correctAnswer;
    std::int32_t correctAnswerId = 0;
    rt::Value pictures = rt::Value::object();
    std::vector<std::string> altAnswers;
    std::int32_t encrypted = 0;
};

}  // namespace velto
