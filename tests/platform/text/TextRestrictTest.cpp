/*
 * Checks which characters a rt::TextRestrict pattern lets through. The table test decodes its
 * UTF-8 samples itself and asks allows() about one code point at a time, so a new pattern needs
 * only a new row. The second test covers filter(), which may hand back the other case of a letter.
 */
#include "platform/text/TextRestrict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* pattern;
    const char* accepted;
    const char* refused;
};

TEST(TextRestrictTest, RangesExclusionsAndEscapes) {
    const Case cases[] = {
        {"", "aZ9 -^\\é", ""},
        {"0-9", "0359", "a -x"},
        {"A-Z 0-9", "AZ 7", "-_!"},
        {"A-Z^Q", "APZ", "Q1"},
        {"^0-9", "ab -", "059"},
        {"^a-z^m", "mM1", "az"},  // a second ^ accepts again
        {"a\\-z", "a-z", "bmy"},  // an escaped - is the character, not a range
        {"\\^\\\\", "^\\", "a"},
        {"-a", "-a", "b"},  // a - at either end is itself
        {"a-", "a-", "b"},
        {"z-a", "amz", "A"},  // a reversed range still spans its letters
        {"à-ÿé", "éàÿ", "e"},
    };
    for (const Case& c : cases) {
        rt::TextRestrict r(c.pattern);
        std::string acc = c.accepted, ref = c.refused;
        auto each = [](const std::string& s, auto fn) {
            // Walk code points of UTF-8.
            for (std::size_t i = 0; i < s.size();) {
                unsigned char b = static_cast<unsigned char>(s[i]);
                int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                // The mask keeps the lead byte's payload bits: for é, bytes C3 A9, n is 2, C3 & 1F
                // is 3, and 3 << 6 | 29 gives E9.
                char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
                for (int k = 1; k < n; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
                }
                fn(cp);
                i += n;
            }
        };
        each(acc, [&](char32_t ch) {
            // Unary + makes char32_t a plain integer, which the stream can print in hex.
            EXPECT_TRUE(r.allows(ch)) << c.pattern << " should accept U+" << std::hex << +ch;
        });
        each(ref, [&](char32_t ch) {
            EXPECT_FALSE(r.allows(ch)) << c.pattern << " should refuse U+" << std::hex << +ch;
        });
    }
}

TEST(TextRestrictTest, LetterOfTheOtherCaseIsTakenWhenOnlyThatCaseIsAccepted) {
    rt::TextRestrict upper("A-Z");
    EXPECT_EQ(upper.filter('a'), U'A');
    EXPECT_EQ(upper.filter('B'), U'B');
    // 0 means refused: a digit has no other case to try.
    EXPECT_EQ(upper.filter('1'), 0u);
    rt::TextRestrict both("a-zA-Z");
    EXPECT_EQ(both.filter('q'), U'q');
}

}  // namespace
