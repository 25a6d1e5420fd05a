/*
 * Converts alignment names to and from TextAlign and overlays partial formats on partial or
 * complete ones. merge() leaves the result partial, while CharFormat::with() falls back to its own
 * values and so always gives a complete format. toTextFormat() goes the other way.
 */
#include "platform/text/TextFormat.h"

#include <cctype>
#include <string_view>

namespace rt {

// Lower-cases a copy byte by byte before comparing. The cast to unsigned char is needed because
// std::tolower is undefined for negative values, which bytes above 0x7F can be where char is
// signed.
TextAlign textAlignFromName(std::string_view name) {
    std::string l;
    for (char c : name) {
        l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (l == "center") {
        return TextAlign::CENTER;
    }
    if (l == "right") {
        return TextAlign::RIGHT;
    }
    if (l == "justify") {
        return TextAlign::JUSTIFY;
    }
    return TextAlign::LEFT;
}

const char* textAlignName(TextAlign a) {
    switch (a) {
        case TextAlign::CENTER:
            return "center";
        case TextAlign::RIGHT:
            return "right";
        case TextAlign::JUSTIFY:
            return "justify";
        case TextAlign::LEFT:
            break;
    }
    return "left";
}

// An unset property in `o` can't clear one already set here.
void TextFormat::merge(const TextFormat& o) {
    if (o.font) {
        font = o.font;
    }
    if (o.size) {
        size = o.size;
    }
    if (o.color) {
        color = o.color;
    }
    if (o.bold) {
        bold = o.bold;
    }
    if (o.italic) {
        italic = o.italic;
    }
    if (o.underline) {
        underline = o.underline;
    }
    if (o.align) {
        align = o.align;
    }
    if (o.leading) {
        leading = o.leading;
    }
    if (o.letterSpacing) {
        letterSpacing = o.letterSpacing;
    }
    if (o.url) {
        url = o.url;
    }
}

CharFormat CharFormat::with(const TextFormat& f) const {
    CharFormat c = *this;
    c.font = f.font.value_or(font);
    c.size = f.size.value_or(size);
    // Drops anything above the 24 colour bits, so 0xFF112233 is stored as 0x112233.
    c.color = f.color.value_or(color) & 0xFFFFFF;
    c.bold = f.bold.value_or(bold);
    c.italic = f.italic.value_or(italic);
    c.underline = f.underline.value_or(underline);
    c.align = f.align.value_or(align);
    c.leading = f.leading.value_or(leading);
    c.letterSpacing = f.letterSpacing.value_or(letterSpacing);
    c.url = f.url.value_or(url);
    return c;
}

// The values are positional and must stay in the order TextFormat declares its members.
TextFormat CharFormat::toTextFormat() const {
    return TextFormat{font,      size,  color,   bold,          italic,
                      underline, align, leading, letterSpacing, url};
}

}  // namespace rt
