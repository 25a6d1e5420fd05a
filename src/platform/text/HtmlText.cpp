/*
 * Converts between a small HTML subset and styled text. Parsing scans for tags, sends the text
 * between them through entity decoding and appends it in the format on top of a stack; opening
 * tags push a changed copy of that format and closing tags cut the stack back. Line breaks between
 * paragraphs are held until more content arrives. Writing goes the other way, one paragraph per
 * line and one font element per run of equal format. Malformed or unknown markup stays in the text
 * run, and the scan position moves past what was read, so input is not scanned again and again.
 */
#include "platform/text/HtmlText.h"

#include "platform/core/Markup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/text/Utf8.h"

namespace rt {

namespace {

// The largest font size markup may ask for: a bigger one would only waste memory.
constexpr double MAX_SIZE = 512;
// An entity name is short; the search for its ';' never looks further, so a text full of '&'
// stays linear.
constexpr std::size_t MAX_ENTITY = 10;
// Formatting tags open at once; deeper ones are dropped, which keeps closing a tag cheap and the
// format stack small whatever the text.
constexpr std::size_t MAX_NESTING = 64;

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s) {
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Decodes one entity at s[i] == '&'; returns the characters and moves i past it, or nothing.
std::optional<std::u32string> entityAt(std::string_view s, std::size_t& i) {
    // The position found is relative to the character after '&', hence the shift below. For
    // "&amp;" at 0 the ';' is found at 3, becomes 4, the name is "amp" and i ends at 5. On failure
    // i is left alone.
    std::size_t semi = s.substr(i + 1, MAX_ENTITY).find(';');
    if (semi == std::string_view::npos) {
        return std::nullopt;
    }
    semi += i + 1;
    std::string name(s.substr(i + 1, semi - i - 1));
    char32_t c = 0;
    if (name == "lt") {
        c = '<';
    } else if (name == "gt") {
        c = '>';
    } else if (name == "amp") {
        c = '&';
    } else if (name == "quot") {
        c = '"';
    } else if (name == "apos") {
        c = '\'';
    } else if (name == "nbsp") {
        c = 0xA0;
    } else if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [hex](char d) {
                return hex ? std::isxdigit(static_cast<unsigned char>(d)) != 0
                           : std::isdigit(static_cast<unsigned char>(d)) != 0;
            })) {
            return std::nullopt;
        }
        // The search limit leaves at most eight digits after '#', so the conversion cannot
        // overflow.
        unsigned long v = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        // Zero, surrogates and values past the Unicode range are not characters; such an entity
        // stays as text.
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
            return std::nullopt;
        }
        c = static_cast<char32_t>(v);
    } else {
        return std::nullopt;
    }
    i = semi + 1;
    return std::u32string(1, c);
}

// Decodes in one pass, so the result of an entity is not decoded again: "&amp;lt;" gives "&lt;",
// not "<". Cutting at '&' cannot split a UTF-8 sequence, whose later bytes are all above the ASCII
// range.
std::u32string decodeText(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    std::size_t plain = 0;
    while (i < s.size()) {
        if (s[i] == '&') {
            std::size_t at = i;
            if (auto e = entityAt(s, i)) {
                out += Utf8::decode(s.substr(plain, at - plain));
                out += *e;
                plain = i;
                continue;
            }
        }
        ++i;
    }
    out += Utf8::decode(s.substr(plain));
    return out;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attrs;  // names lower case, values decoded
    std::size_t end = 0;                                     // index past '>'

    // The first of two attributes with the same name wins. The pointer is valid as long as the
    // tag.
    const std::string* attr(std::string_view n) const {
        for (auto& a : attrs) {
            if (a.first == n) {
                return &a.second;
            }
        }
        return nullptr;
    }
};

// Reads a tag at s[i] == '<'; nothing when it is not a well-formed tag, with `stop` at the
// character where reading gave up (the characters before it are text).
std::optional<Tag> tagAt(std::string_view s, std::size_t i, std::size_t& stop) {
    Tag t;
    std::size_t p = i + 1;
    // Writes the reading position to `stop` on whichever return is taken. It is declared after p,
    // so it is destroyed while p still exists.
    struct Stop {
        std::size_t& at;
        std::size_t& p;
        ~Stop() { at = p; }
    } atStop{stop, p};
    if (p < s.size() && s[p] == '/') {
        t.closing = true;
        ++p;
    }
    std::size_t nameStart = p;
    while (p < s.size() && std::isalnum(static_cast<unsigned char>(s[p]))) {
        ++p;
    }
    if (p == nameStart || !std::isalpha(static_cast<unsigned char>(s[nameStart]))) {
        return std::nullopt;
    }
    t.name = lower(s.substr(nameStart, p - nameStart));
    auto skipSpace = [&] {
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) {
            ++p;
        }
    };
    for (;;) {
        skipSpace();
        if (p >= s.size()) {
            return std::nullopt;
        }
        if (s[p] == '>') {
            t.end = p + 1;
            return t;
        }
        // The slash leaves no mark on the result, so a self-closed b tag opens bold like a plain
        // one.
        if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '>') {
            t.end = p + 2;
            return t;
        }
        std::size_t an = p;
        while (p < s.size() && isNameChar(s[p])) {
            ++p;
        }
        // A character that cannot start an attribute ends the attempt without being consumed. In
        // "<b<i>" reading stops at the second '<', so "<b" is text and the i tag is still
        // recognised.
        if (p == an) {
            return std::nullopt;
        }
        std::string name = lower(s.substr(an, p - an));
        skipSpace();
        std::string value;
        if (p < s.size() && s[p] == '=') {
            ++p;
            skipSpace();
            if (p >= s.size()) {
                return std::nullopt;
            }
            if (s[p] == '"' || s[p] == '\'') {
                char q = s[p++];
                std::size_t close = s.find(q, p);
                if (close == std::string_view::npos) {
                    // With no closing quote ahead, the rest counts as read. Otherwise many
                    // unclosed quotes would each search to the end of the text.
                    p = s.size();
                    return std::nullopt;
                }
                value = Utf8::encode(decodeText(s.substr(p, close - p)));
                p = close + 1;
            } else {
                // An unquoted value runs to a space or '>', so a '/' belongs to it, as web
                // addresses need.
                std::size_t vs = p;
                while (p < s.size() && !std::isspace(static_cast<unsigned char>(s[p])) &&
                       s[p] != '>') {
                    ++p;
                }
                value = Utf8::encode(decodeText(s.substr(vs, p - vs)));
            }
        }
        // A closing tag with attributes is malformed and is shown as text.
        if (t.closing) {
            return std::nullopt;
        }
        t.attrs.emplace_back(std::move(name), std::move(value));
    }
}

// Takes exactly six hex digits, bare or after '#' or "0x". Color names and short forms give
// nothing, and the caller then keeps the current color.
std::optional<std::uint32_t> parseColor(std::string v) {
    std::string_view d = v;
    if (!d.empty() && d[0] == '#') {
        d.remove_prefix(1);
    } else if (d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) {
        d.remove_prefix(2);
    }
    if (d.size() != 6 || !std::all_of(d.begin(), d.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::strtoul(std::string(d).c_str(), nullptr, 16));
}

// A leading sign makes the size relative: with 12 current, "+2" gives 14 and "-20" gives -8,
// clamped to 1. Trailing characters, as in "12px", reject the value.
std::optional<double> parseSize(const std::string& v, double current) {
    if (v.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    // The self-comparison rejects NaN, which the clamp would let through.
    if (end == v.c_str() || *end != '\0' || !(n == n)) {
        return std::nullopt;
    }
    bool relative = v[0] == '+' || v[0] == '-';
    double size = relative ? current + n : n;
    return std::clamp(size, 1.0, MAX_SIZE);
}

const char* const KNOWN[] = {"font", "b", "i", "u", "br", "p", "a"};

bool known(const std::string& name) {
    return std::any_of(std::begin(KNOWN), std::end(KNOWN),
                       [&](const char* k) { return name == k; });
}

}  // namespace

bool HtmlText::isSafeUrl(std::string_view url) {
    std::size_t b = 0;
    while (b < url.size() && std::isspace(static_cast<unsigned char>(url[b]))) {
        ++b;
    }
    // Eight characters are enough for the longer prefix, so a long target is not copied whole.
    // Lowering them makes the scheme match in any case.
    std::string l = lower(url.substr(b, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

void HtmlText::parse(std::string_view html, const CharFormat& base, StyledText& out) {
    struct Frame {
        std::string tag;
        CharFormat format;
    };
    // The bottom entry holds the base format and is not popped, so there is a current format at
    // every point.
    std::vector<Frame> stack{{"", base}};
    // A paragraph end waits for more text, so the last one leaves no empty line behind.
    bool pendingBreak = false;
    CharFormat breakFormat = base;
    auto current = [&]() -> const CharFormat& { return stack.back().format; };
    auto flushBreak = [&] {
        if (pendingBreak) {
            out.append(U"\n", breakFormat);
            pendingBreak = false;
        }
    };
    std::size_t textStart = 0;
    // Appends the raw text from textStart up to `end`. It does not advance textStart; the caller
    // does so once the tag is passed.
    auto emitText = [&](std::size_t end) {
        if (end > textStart) {
            std::u32string t = decodeText(html.substr(textStart, end - textStart));
            std::u32string clean;
            for (std::size_t k = 0; k < t.size(); ++k) {
                char32_t c = t[k];
                // "\r\n" becomes one line break and a lone "\r" becomes one too. This runs after
                // decoding, so it covers breaks written as entities.
                if (c == '\r') {
                    if (k + 1 < t.size() && t[k + 1] == '\n') {
                        continue;
                    }
                    c = '\n';
                }
                clean.push_back(c);
            }
            if (!clean.empty()) {
                flushBreak();
                out.append(clean, current());
            }
        }
    };

    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            ++i;
            continue;
        }
        std::size_t stop = i + 1;
        std::optional<Tag> tag = tagAt(html, i, stop);
        if (!tag || !known(tag->name)) {
            // Shown as text, '<' included. What was read of it is not read again, so markup
            // full of broken tags stays linear.
            i = tag ? tag->end : std::max(stop, i + 1);
            continue;
        }
        // Text before the tag must go out before the stack changes, or it would take the new
        // format.
        emitText(i);
        i = tag->end;
        textStart = i;
        const std::string& name = tag->name;
        if (name == "br") {
            if (!tag->closing) {
                // A waiting paragraph end is written first, so a br after a closed paragraph adds
                // a second line break.
                flushBreak();
                out.append(U"\n", current());
            }
            continue;
        }
        if (tag->closing) {
            // Closes the innermost open tag of this name and everything opened inside it: after b,
            // i, closing b, the text is neither bold nor italic. A closing tag without a partner
            // changes nothing.
            for (std::size_t k = stack.size(); k-- > 1;) {
                if (stack[k].tag == name) {
                    if (name == "p") {
                        pendingBreak = true;
                        // The line break takes the format of the paragraph it ends, alignment
                        // included.
                        breakFormat = stack[k].format;
                    }
                    stack.resize(k);
                    break;
                }
            }
            continue;
        }
        CharFormat f = current();
        if (name == "b") {
            f.bold = true;
        } else if (name == "i") {
            f.italic = true;
        } else if (name == "u") {
            f.underline = true;
        } else if (name == "font") {
            if (auto* c = tag->attr("color")) {
                if (auto v = parseColor(*c)) {
                    f.color = *v;
                }
            }
            if (auto* s = tag->attr("size")) {
                if (auto v = parseSize(*s, f.size)) {
                    f.size = *v;
                }
            }
            if (auto* face = tag->attr("face"); face && !face->empty()) {
                f.font = *face;
            }
        } else if (name == "p") {
            if (auto* a = tag->attr("align")) {
                f.align = textAlignFromName(*a);
            }
            // A paragraph starts on a new line: a waiting break is written, or one is added when
            // the text does not already end in one. Both "a" followed by a paragraph "b" and two
            // paragraphs "a" and "b" give "a\nb".
            if (pendingBreak) {
                flushBreak();
            } else if (!out.empty() && out.chars().back() != '\n') {
                out.append(U"\n", current());
            }
        } else if (name == "a") {
            // Only web links survive: script and file targets are dropped, the text stays.
            const std::string* href = tag->attr("href");
            // Event links are kept too, matched in exact case. A refused or absent target also
            // clears the link of an enclosing a tag.
            f.url = href && (isSafeUrl(*href) || isEventUrl(*href)) ? *href : std::string();
        }
        // The base entry counts towards the limit, so at most 63 tags are open at once.
        if (stack.size() < MAX_NESTING) {
            stack.push_back({name, std::move(f)});
        }
    }
    emitText(html.size());
}

std::string HtmlText::escape(std::string_view text) {
    return escapeMarkup(text);
}

// Writes a paragraph for each line, so "a\n" gives one for "a" and an empty one; reading that back
// into an empty text restores the line break. Empty text gives an empty string.
std::string HtmlText::toHtml(const StyledText& text) {
    std::string out;
    const std::u32string& chars = text.chars();
    std::size_t n = chars.size();
    std::size_t paraStart = 0;
    while (paraStart <= n) {
        std::size_t paraEnd = chars.find(U'\n', paraStart);
        if (paraEnd == std::u32string::npos) {
            paraEnd = n;
        }
        if (n == 0) {
            break;
        }
        // An empty line has no character of its own, so its line break gives the alignment; an
        // empty last line uses the last character of the text.
        TextAlign align = paraStart < paraEnd ? text.formatAt(paraStart).align
                          : paraEnd < n       ? text.formatAt(paraEnd).align
                                              : text.formatAt(n - 1).align;
        out += "<p align=\"";
        out += textAlignName(align);
        out += "\">";
        std::size_t i = paraStart;
        while (i < paraEnd) {
            std::size_t j = i + 1;
            while (j < paraEnd && text.formatAt(j) == text.formatAt(i)) {
                ++j;
            }
            const CharFormat& f = text.formatAt(i);
            // Room for '#', six digits and the terminator; the mask on the color keeps it to six.
            char color[8];
            std::snprintf(color, sizeof color, "#%06X", f.color & 0xFFFFFF);
            char size[32];
            std::snprintf(size, sizeof size, "%g", f.size);
            out += "<font face=\"" + escape(f.font) + "\" size=\"" + size + "\" color=\"" + color +
                   "\">";
            if (!f.url.empty()) {
                out += "<a href=\"" + escape(f.url) + "\">";
            }
            out += f.bold ? "<b>" : "";
            out += f.italic ? "<i>" : "";
            out += f.underline ? "<u>" : "";
            out += escape(text.utf8(i, j));
            out += f.underline ? "</u>" : "";
            out += f.italic ? "</i>" : "";
            out += f.bold ? "</b>" : "";
            if (!f.url.empty()) {
                out += "</a>";
            }
            out += "</font>";
            i = j;
        }
        out += "</p>";
        // Leaves after the last line. When the text ends in a line break, paraStart equals n for
        // one more round, which writes the final empty paragraph.
        if (paraEnd >= n) {
            break;
        }
        paraStart = paraEnd + 1;
    }
    return out;
}

}  // namespace rt
