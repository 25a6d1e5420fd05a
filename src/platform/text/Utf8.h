#pragma once

#include <string>
#include <string_view>

namespace rt {

// Conversions between UTF-8 and code points; text fields index their text by code point.
class Utf8 {
  public:
    // Malformed bytes become U+FFFD, one per bad byte.
    static std::u32string decode(std::string_view utf8);
    static std::string encode(std::u32string_view text);
    static void append(std::string& out, char32_t c);
};

}  // namespace rt
