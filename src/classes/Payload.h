#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// Readings of server payloads, where a missing or unreadable value must not become NaN.
struct Payload {
    // The value as a number; `fallback` when it is missing or not a number.
    static double num(const rt::Value& v, double fallback = 0) {
        if (v.isNullish()) {
            return fallback;
        }
        double n = v.toNumber();
        return std::isnan(n) ? fallback : n;
    }
    static std::int32_t integer(const rt::Value& v, std::int32_t fallback = 0) {
        return v.isNullish() ? fallback : v.toInt();
    }
    // The value as text; "" when missing or null.
    static std::string text(const rt::Value& v) {
        return v.isNullish() ? std::string() : v.toString();
    }
};

}  // namespace velto
