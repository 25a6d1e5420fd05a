/*
 * Parses HTML snippets into styled text and checks both the characters shown and the format at
 * single indices. Known tags change the format, unknown markup stays visible as plain text, and
 * links and entities are filtered or decoded on the way. The last tests go the other way, writing
 * styled text as HTML and escaping plain strings, then parsing the result again. Expected indices
 * count characters of the shown text, not of the markup.
 */
#include "platform/text/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each call parses into a new StyledText, so no text or format carries over. The base format
// applies wherever no tag overrides it.
rt::StyledText parse(const std::string& html, const rt::CharFormat& base = {}) {
    rt::StyledText t;
    rt::HtmlText::parse(html, base, t);
    return t;
}

TEST(HtmlTextTest, SubsetIsApplied) {
    rt::CharFormat base;
    base.size = 12;
    auto t = parse(
        "<font color='#FF0000' size='20' face=\"Arial\">Red</font><b>B</b><i>I</i><u>U</u>"
        "<FONT SIZE=\"+4\">big</FONT><font size='-2'>s</font>",
        base);
    ASSERT_EQ(t.utf8(), "RedBIUbigs");
    EXPECT_EQ(t.formatAt(0).color, 0xFF0000u);
    EXPECT_EQ(t.formatAt(0).size, 20);
    EXPECT_EQ(t.formatAt(0).font, "Arial");
    EXPECT_TRUE(t.formatAt(3).bold);
    EXPECT_FALSE(t.formatAt(3).italic);
    EXPECT_TRUE(t.formatAt(4).italic);
    EXPECT_TRUE(t.formatAt(5).underline);
    EXPECT_EQ(t.formatAt(6).size, 16);
    EXPECT_EQ(t.formatAt(9).size, 10);
    EXPECT_EQ(t.formatAt(9).color, 0u);  // closed font tags give their colour back
}

TEST(HtmlTextTest, UnknownAndBrokenMarkupIsShownAsText) {
    // Unknown tags are shown with their attributes, so nothing the user wrote disappears. A known
    // tag still works with an unknown attribute, which is dropped: the onclick case shows just
    // "ok".
    struct Case {
        const char* html;
        const char* shown;
    } cases[] = {
        {"<script>alert(1)</script>", "<script>alert(1)</script>"},
        {"<img src='x.png'>hi", "<img src='x.png'>hi"},
        {"a < b > c", "a < b > c"},
        {"<b", "<b"},
        {"<b>bold", "bold"},
        {"x</b>y", "xy"},                // a closing tag never opened is dropped
        {"<font color=>x</font>", "x"},  // a bad colour is ignored, the tag still counts
        {"<span class='a'>s</span>", "<span class='a'>s</span>"},
        {"<123>", "<123>"},
        {"<b onclick='evil()'>ok</b>", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.html).utf8(), c.shown) << c.html;
    }
}

// Markup as an attacker writes it: every case reads once through (the time it takes is measured
// in bench/), and the text comes out as the subset says.
TEST(HtmlTextTest, HostileMarkupIsReadInOnePass) {
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    // In the first case only the last "&" begins an entity, so 999 literal ones and one decoded
    // one make 1000. "<x " never closes before the next "<", so it stays text while the <b> after
    // it still applies. An unclosed quote makes the whole font tag text.
    struct Case {
        std::string html;
        std::string shown;
    } cases[] = {
        {times("&", 1000) + "amp;", times("&", 1000)},
        {times("<a x=", 3000) + "!", times("<a x=", 3000) + "!"},
        {"<font color='#FF0000 <b>x</b>", "<font color='#FF0000 <b>x</b>"},
        {"<x <b>bold</b>", "<x bold"},
        {times("<b>", 10000) + "x" + times("</b>", 10000) + "y", "xy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.html).utf8(), c.shown) << c.html.substr(0, 40);
    }
    auto deep = parse(times("<i>", 10000) + "x" + times("</i>", 10000) + "y");
    // After 10000 closing tags the nesting is fully unwound, so "y" is plain again.
    EXPECT_TRUE(deep.formatAt(0).italic);
    EXPECT_FALSE(deep.formatAt(1).italic);

    // Thousands of formats, each its own: every character keeps its own.
    std::string many;
    // Sizes run from 1 to 500 and repeat, and the colours alternate, so neighbouring characters
    // differ.
    for (int i = 0; i < 5000; ++i) {
        many += "<font size='" + std::to_string(1 + i % 500) + "' color='#" +
                (i % 2 ? std::string("FF0000") : std::string("0000FF")) + "'>c</font>";
    }
    auto t = parse(many);
    ASSERT_EQ(t.length(), 5000u);
    // The odd step of 97 visits even and odd indices in turn, so both colours are sampled.
    for (std::size_t i = 0; i < t.length(); i += 97) {
        EXPECT_EQ(t.formatAt(i).size, 1 + double(i % 500)) << i;
        EXPECT_EQ(t.formatAt(i).color, i % 2 ? 0xFF0000u : 0x0000FFu) << i;
    }
}

TEST(HtmlTextTest, OnlyWebAndEventLinksAreKept) {
    // A refused link loses its address but keeps its text. In "okjsj2fup" the links begin at 0, 2,
    // 4, 6 and 7. The scheme is compared regardless of case, while an accepted address is stored
    // as written.
    auto t = parse(
        "<a href='https://example.org/x'>ok</a><a href='javascript:alert(1)'>js</a>"
        "<a href=' JavaScript:x'>j2</a><a href='file:///etc/passwd'>f</a>"
        "<a href='HTTP://EXAMPLE.ORG'>up</a>");
    EXPECT_EQ(t.utf8(), "okjsj2fup");
    EXPECT_EQ(t.formatAt(0).url, "https://example.org/x");
    EXPECT_EQ(t.formatAt(2).url, "");
    EXPECT_EQ(t.formatAt(4).url, "");
    EXPECT_EQ(t.formatAt(6).url, "");
    EXPECT_EQ(t.formatAt(7).url, "HTTP://EXAMPLE.ORG");
    EXPECT_EQ(parse("<a href='event:show'>d</a>").formatAt(0).url, "event:show");
}

TEST(HtmlTextTest, Entities) {
    // Decoding happens once: "&amp;amp;" becomes "&amp;" and not "&". Code point 0, values above
    // 0x10FFFF and surrogates such as 0xD800 are no valid characters and stay as typed.
    struct Case {
        const char* html;
        const char* shown;
    } cases[] = {
        {"&lt;b&gt;", "<b>"},
        {"&amp;amp;", "&amp;"},
        {"&quot;&apos;", "\"'"},
        {"a&nbsp;b", "a\u00A0b"},
        {"&#233;&#xE9;&#Xe9;", "ééé"},
        {"&unknown; &", "&unknown; &"},
        {"&#0; &#x110000; &#xD800;", "&#0; &#x110000; &#xD800;"},
        {"<font face='A&amp;B'>x</font>", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.html).utf8(), c.shown) << c.html;
    }
    EXPECT_EQ(parse("<font face='A&amp;B'>x</font>").formatAt(0).font, "A&B");
}

TEST(HtmlTextTest, ParagraphsAndBreaks) {
    // Breaks fall between paragraphs, with none after the last. The indices are 0 for "one", 4 for
    // "two" and 14 for "four", whose tag has no align and goes back to left.
    auto t = parse("<p align='center'>one</p><p align=\"right\">two<br>three</p><p>four</p>");
    EXPECT_EQ(t.utf8(), "one\ntwo\nthree\nfour");
    EXPECT_EQ(t.formatAt(0).align, rt::TextAlign::CENTER);
    EXPECT_EQ(t.formatAt(4).align, rt::TextAlign::RIGHT);
    EXPECT_EQ(t.formatAt(14).align, rt::TextAlign::LEFT);
    EXPECT_EQ(parse("a\r\nb\rc").utf8(), "a\nb\nc");
    EXPECT_EQ(parse("<p>x</p>").utf8(), "x");
}

TEST(HtmlTextTest, ToHtmlParsesBackToTheSameText) {
    rt::CharFormat base;
    auto t = parse(
        "<p align='center'><font color='#00FF00' size='14'>Vert &amp; <b>gras</b></font></p>"
        "<p><a href='http://example.org/?a=1&amp;b=2'><u>lien</u></a> &lt;tag&gt;</p><p></p>",
        base);
    std::string html = rt::HtmlText::toHtml(t);
    auto back = parse(html, base);
    ASSERT_EQ(back.utf8(), t.utf8());
    for (std::size_t i = 0; i < t.length(); ++i) {
        // Formats of the line breaks themselves are left out of the comparison; only visible
        // characters must come back with the same format.
        if (t.chars()[i] != '\n') {
            EXPECT_EQ(back.formatAt(i), t.formatAt(i)) << "at " << i << " in " << html;
        }
    }
}

TEST(HtmlTextTest, EscapeMakesOutsideTextInert) {
    std::string name = "<b>Bob</b> & <a href='javascript:x'>";
    auto t = parse("Hi " + rt::HtmlText::escape(name));
    EXPECT_EQ(t.utf8(), "Hi " + name);
    // Index 4 is the "b" of the literal "<b>", right after "Hi <".
    EXPECT_FALSE(t.formatAt(4).bold);
}

}  // namespace
