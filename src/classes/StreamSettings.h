#pragma once

#include "platform/core/Value.h"

namespace velto {

// How the extract player treats one list; every field optional.
struct StreamSettings {
    // Alternative sources of one extract: once one starts loading, the others are dropped.
    bool clearOnSuccess = false;
    // Each source taken is appended again, so the list never runs out.
    bool loop = false;
    // A track reaching this position (ms) makes the player go on, once per track; 0: never.
    double autoSkipTime = 0;
    // The fade of that skip; 300 when 0.
    double fadeOut = 0;

    static StreamSettings fromValue(const rt::Value& v) {
        StreamSettings s;
        s.clearOnSuccess = v["clearOnSuccess"].toBoolean();
        s.loop = v["loop"].isBoolean() && v["loop"].toBoolean();
        s.autoSkipTime = v["autoSkipTime"].isNullish() ? 0 : v["autoSkipTime"].toNumber();
        s.fadeOut = v["fadeOut"].isNullish() ? 0 : v["fadeOut"].toNumber();
        return s;
    }
};

}  // namespace velto
