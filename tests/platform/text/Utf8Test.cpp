/*
 * Checks that rt::Utf8 turns malformed bytes into U+FFFD when decoding, and that encoding and
 * decoding valid text gives it back unchanged.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decoding resumes right after a bad byte: C3 followed by "(" keeps the "(", and overlong C0 AF
// gives two replacements, not one.
TEST(Utf8Test, DecodesAndReplacesBrokenBytes) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9t\xC3\xA9", U"été"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},                                // cut short
        {"\xC3(", U"\uFFFD("},                              // bad continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFFok", U"\uFFFDok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::Utf8::decode(c.in), c.out) << c.in;
    }
}

TEST(Utf8Test, EncodeIsTheInverseOnValidText) {
    std::u32string text = U"a\u00E9\u20AC\U0001F600\n";
    EXPECT_EQ(rt::Utf8::decode(rt::Utf8::encode(text)), text);
    // 110000 is one past the last code point, so U+FFFD is written, as EF BF BD.
    EXPECT_EQ(rt::Utf8::encode(std::u32string(1, char32_t{0x110000})), "\xEF\xBF\xBD");
}

}  // namespace
