#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace rt {

// Property values written as text in data files.
struct PropertyText {
    // A number in decimal, or hexadecimal after "0x"; false for anything else or a value that
    // is not finite.
    static bool number(std::string_view text, double& out) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            std::uint64_t v = 0;
            auto r = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                return false;
            }
            out = double(v);
            return true;
        }
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        double v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
            !std::isfinite(v)) {
            return false;
        }
        out = v;
        return true;
    }
    // Any non-empty text is true, as the data files expect.
    static bool flag(std::string_view text) { return !text.empty(); }
};

}  // namespace rt
