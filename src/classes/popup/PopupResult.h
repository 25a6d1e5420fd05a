#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/Value.h"

namespace velto {

// The values a popup returns through its closed signal, in order. A popup that returns none
// leaves the opener's own defaults in force, so openers read values through `get`.
struct PopupResult {
    rt::Array values;

    PopupResult() = default;
    PopupResult(rt::Array v) : values(std::move(v)) {}
    PopupResult(std::initializer_list<rt::Value> v) : values(v) {}

    bool empty() const { return values.empty(); }
    std::size_t size() const { return values.size(); }
    // The value at `index`, or `fallback` when the popup returned fewer values.
    rt::Value get(std::size_t index, rt::Value fallback = {}) const {
        return index < values.size() ? values[index] : std::move(fallback);
    }
    // The values as a JSON array, for logs.
    std::string toString() const { return rt::Value(values).toJson(); }
};

}  // namespace velto
