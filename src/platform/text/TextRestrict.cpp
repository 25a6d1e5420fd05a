/*
 * Compiles a restrict pattern into an ordered list of accepting and excluding ranges, then tests
 * characters against it. allows() walks the list and filter() calls it up to twice, once for the
 * character and once for its other case.
 */
#include "platform/text/TextRestrict.h"

#include <cwctype>

#include "platform/text/Utf8.h"

namespace rt {

TextRestrict::TextRestrict(std::string_view pattern) : pattern_(pattern) {
    std::u32string p = Utf8::decode(pattern);
    bool exclude = false;
    std::size_t i = 0;
    // One character of the pattern, escapes resolved; `literal` tells an escaped ^ or - apart.
    auto next = [&](bool& literal) -> char32_t {
        literal = false;
        if (p[i] == '\\' && i + 1 < p.size()) {
            literal = true;
            i += 2;
            return p[i - 1];
        }
        return p[i++];
    };
    while (i < p.size()) {
        bool literal = false;
        char32_t c = next(literal);
        // Not stored as a range: it flips the mode for what follows, so "A-Z^Q" gives A-Z
        // accepting and Q excluding.
        if (!literal && c == '^') {
            exclude = !exclude;
            continue;
        }
        char32_t hi = c;
        // A "-" at the very end has no upper bound to read and becomes an ordinary character on
        // the next pass.
        if (i + 1 < p.size() && p[i] == '-') {
            ++i;
            bool l2 = false;
            hi = next(l2);
            // Reversed bounds such as "Z-A" are put in order, as allows() needs lo <= hi.
            if (hi < c) {
                std::swap(hi, c);
            }
        }
        ranges_.push_back({c, hi, exclude});
    }
    // A pattern that starts by excluding ("^0-9") starts from everything accepted.
    startsAccepting_ = !p.empty() && p[0] == '^';
}

bool TextRestrict::allows(char32_t c) const {
    if (pattern_.empty()) {
        return true;
    }
    bool ok = startsAccepting_;
    // The last matching range wins, so under "A-Z^Q" the Q is first accepted and then refused.
    for (const Range& r : ranges_) {
        if (c >= r.lo && c <= r.hi) {
            ok = !r.exclude;
        }
    }
    return ok;
}

char32_t TextRestrict::filter(char32_t c) const {
    if (allows(c)) {
        return c;
    }
    // Stays within values that a 16-bit wide character can hold. Under "A-Z" an "a" comes back as
    // "A".
    if (c < 0x10000) {
        wint_t w = static_cast<wint_t>(c);
        wint_t other = std::iswupper(w) ? std::towlower(w) : std::towupper(w);
        if (other != w && allows(static_cast<char32_t>(other))) {
            return static_cast<char32_t>(other);
        }
    }
    return 0;
}

}  // namespace rt
