#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A change of a desk's score, as the desk view animates it.
struct PointsEvent {
    double value = 0;  // points added, negative for a loss
    double delay = 0;  // ms the desk view waits before showing it
    // "PUNCH", "WRONG", "SLOW": the new score only; "FLASH", "FAST": a bonus clip; none: the
    // clip of the value.
    std::optional<std::string> label;

    // From a server record carrying `value`, `delay` and `label` (other keys ignored).
    static PointsEvent fromValue(const rt::Value& record) {
        PointsEvent e;
        e.value = record["value"].isNullish() ? 0 : record["value"].toNumber();
        e.delay = record["delay"].isNullish() ? 0 : record["delay"].toNumber();
        if (!record["label"].isNullish()) {
            e.label = record["label"].toString();
        }
        return e;
    }
};

}  // namespace velto
