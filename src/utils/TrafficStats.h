#pragma once

#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

// The network-quality summary of the last probes, as screens read it.
struct TrafficStats {
    bool empty = true;          // before the first recorded value
    std::vector<double> pings;  // the last probe values in ms, penalties included
    double avg = 0;             // rounded mean of the values above 0
    double health = 0;          // 0 to 1, two decimals
    std::string status;         // "ok", "warning", "weak" or "not connected"
    bool wifi = false;
    bool mobileData = false;
    int loses = 0;  // values at or below 0

    // Rates `pings` with the thresholds in ms; `ok` above `warning` counts as `warning`.
    static TrafficStats rate(const std::vector<double>& pings, double ok, double warning);

    // The summary as a plain object, fields in their order ({} when empty).
    rt::Value toValue() const;
    std::string toJson() const { return toValue().toJson(); }
};

}  // namespace velto
