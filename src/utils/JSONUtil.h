#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// The JSON facade of the application: what the HTTP channel parses its replies with.
class JSONUtil {
  public:
    static std::string encode(const rt::Value& value);
    // Objects, arrays, texts, numbers, Booleans and null; nullopt for text that is not JSON.
    static std::optional<rt::Value> decode(std::string_view text);
};

}  // namespace velto
