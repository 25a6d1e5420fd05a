/*
 * Translates between UTF-8 bytes and code points in both directions. decode() checks each sequence
 * and replaces bad input instead of failing, while encode() passes every code point through
 * append().
 */
#include "platform/text/Utf8.h"

namespace rt {

std::u32string Utf8::decode(std::string_view s) {
    // Smallest value allowed for each count of continuation bytes. The bytes C0 80 decode to 0,
    // below 0x80, and are refused. `ok` is tested before this table is read, so n = -1 never
    // indexes it.
    static const char32_t MIN[] = {0, 0x80, 0x800, 0x10000};
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n = 1, 2 or 3. E2 82 AC
        // starts at 0x02, then becomes 0x82 and 0x20AC.
        char32_t cp = n <= 0 ? c : c & (0x3F >> n);
        bool ok = n >= 0;
        for (int k = 1; ok && k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are as bad as broken sequences.
        if (!ok || cp < MIN[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            // Advances a single byte so that a valid character right after a broken lead byte is
            // still found.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

void Utf8::append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // U+FFFD takes the three-byte branch, so the recursion ends after one call.
        append(out, 0xFFFD);
    }
}

std::string Utf8::encode(std::u32string_view text) {
    std::string out;
    // A lower bound, exact for ASCII; longer characters make the string grow.
    out.reserve(text.size());
    for (char32_t c : text) {
        append(out, c);
    }
    return out;
}

}  // namespace rt
