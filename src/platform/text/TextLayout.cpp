/*
 * Splits text at each "\n", gives every piece its own pango layout, and flattens the wrapped lines
 * into two parallel lists: lines_ with the measurements and refs with the pango lines behind them.
 * build() ends in setAlignWidth(), which can also be called alone because it moves lines without a
 * new layout. Queries pick a line by character or by point, then convert between character indices
 * and pango's byte offsets through the paragraph's byteOf table. clear() empties both lists
 * together with the layouts that refs points into.
 */
#include "platform/text/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/render/CairoCanvas.h"
#include "platform/text/Fonts.h"
#include "platform/text/Utf8.h"

namespace rt {

namespace {

double px(int pangoUnits) {
    return pangoUnits / static_cast<double>(PANGO_SCALE);
}
// Rounds to the nearest unit. With 1024 units to the pixel, 1.5 pixels become 1536, and px() turns
// that back into 1.5.
int pu(double pixels) {
    return static_cast<int>(std::lround(pixels * PANGO_SCALE));
}

// The caller owns the result and must free it. Sizes below one pixel are raised to one, and the
// absolute size is in device units, not points.
PangoFontDescription* describe(const CharFormat& f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Fonts::familyFor(f.font).c_str());
    pango_font_description_set_absolute_size(d, std::max(1.0, f.size) * PANGO_SCALE);
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// `start` and `end` are byte offsets into the paragraph's UTF-8, not character indices. The list
// takes ownership of each inserted attribute, but the font attribute copies its description, so
// `d` is still freed here.
void addRunAttributes(PangoAttrList* list, const CharFormat& f, guint start, guint end) {
    auto put = [&](PangoAttribute* a) {
        a->start_index = start;
        a->end_index = end;
        pango_attr_list_insert(list, a);
    };
    PangoFontDescription* d = describe(f);
    put(pango_attr_font_desc_new(d));
    pango_font_description_free(d);
    // Multiplying by 257 spreads 8 bits over pango's 16-bit range: 0xFF becomes 0xFFFF and 0x80
    // becomes 0x8080.
    auto channel = [](std::uint32_t c, int shift) {
        return static_cast<guint16>(((c >> shift) & 0xFF) * 257);
    };
    put(pango_attr_foreground_new(channel(f.color, 16), channel(f.color, 8), channel(f.color, 0)));
    if (f.underline) {
        put(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    if (f.letterSpacing != 0) {
        put(pango_attr_letter_spacing_new(pu(f.letterSpacing)));
    }
}

// Holds one reference to its layout, which clear() releases; there is no destructor to do it.
// `start` and `end` index the whole text, while byteOf counts from the paragraph's start and has
// end - start + 1 entries.
struct Paragraph {
    PangoLayout* layout = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<int> byteOf;  // byte offset of each character, and of the end
};

// `line` is borrowed from the paragraph's layout and must not be used after that layout is
// released.
struct LineRef {
    int paragraph = 0;
    PangoLayoutLine* line = nullptr;
};

int byteIndex(const Paragraph& p, std::size_t i) {
    std::size_t k = std::clamp(i, p.start, p.end) - p.start;
    return p.byteOf[k];
}

// Reverses byteIndex() by binary search, which works because byteOf is ascending. With byteOf {0,
// 1, 3} and start 10, byte 3 gives character 12.
std::size_t charIndex(const Paragraph& p, int byte) {
    auto it = std::lower_bound(p.byteOf.begin(), p.byteOf.end(), byte);
    return p.start + static_cast<std::size_t>(it - p.byteOf.begin());
}

}  // namespace

// refs[l] always belongs to lines_[l], so both lists must grow and be cleared together.
struct TextLayout::Pango {
    std::vector<Paragraph> paragraphs;
    std::vector<LineRef> refs;
};

TextLayout::TextLayout() : pango_(std::make_unique<Pango>()) {}

TextLayout::~TextLayout() {
    clear();
}

// Leaves alignWidth_ alone so that build() can align the new lines in the width set earlier.
void TextLayout::clear() {
    for (auto& p : pango_->paragraphs) {
        if (p.layout) {
            g_object_unref(p.layout);
        }
    }
    pango_->paragraphs.clear();
    lines_.clear();
    pango_->refs.clear();
    textWidth_ = textHeight_ = 0;
}

void TextLayout::build(const StyledText& text, const CharFormat& emptyFormat, double wrapWidth,
                       bool password) {
    clear();
    const std::u32string& chars = text.chars();
    std::size_t n = chars.size();
    std::size_t start = 0;
    double y = 0;
    // The end test sits at the bottom so that an empty text, or the empty paragraph after a final
    // "\n", still gets a line. "a\n" gives the paragraphs [0, 1) and [2, 2).
    for (;;) {
        std::size_t end = chars.find(U'\n', start);
        if (end == std::u32string::npos) {
            end = n;
        }
        Paragraph para;
        para.start = start;
        para.end = end;
        std::string utf8;
        for (std::size_t i = start; i < end; ++i) {
            para.byteOf.push_back(static_cast<int>(utf8.size()));
            // The offsets are measured on the text actually shown, so they stay right for a
            // password, where each character takes one byte.
            Utf8::append(utf8, password ? U'*' : chars[i]);
        }
        para.byteOf.push_back(static_cast<int>(utf8.size()));

        // An empty paragraph takes the height of the format it would type in.
        const CharFormat& paraFormat = start < end ? text.formatAt(start)
                                       : end < n   ? text.formatAt(end)
                                       : n > 0     ? text.formatAt(n - 1)
                                                   : emptyFormat;
        para.layout = pango_layout_new(Fonts::context());
        PangoFontDescription* d = describe(paraFormat);
        pango_layout_set_font_description(para.layout, d);
        pango_font_description_free(d);
        pango_layout_set_text(para.layout, utf8.c_str(), static_cast<int>(utf8.size()));
        PangoAttrList* attrs = pango_attr_list_new();
        // Joins neighbouring characters of equal format into one run. `j` can reach `end`, which
        // is why byteOf needs its extra last entry.
        for (std::size_t i = start; i < end;) {
            std::size_t j = i + 1;
            while (j < end && text.formatAt(j) == text.formatAt(i)) {
                ++j;
            }
            addRunAttributes(attrs, text.formatAt(i), para.byteOf[i - start],
                             para.byteOf[j - start]);
            i = j;
        }
        pango_layout_set_attributes(para.layout, attrs);
        pango_attr_list_unref(attrs);
        if (wrapWidth > 0) {
            // A tiny positive width could round to zero units, so at least one pixel is used.
            pango_layout_set_width(para.layout, std::max(PANGO_SCALE, pu(wrapWidth)));
            pango_layout_set_wrap(para.layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_justify(para.layout, paraFormat.align == TextAlign::JUSTIFY);
        }

        // Lines remember the paragraph by index because a later push_back can move the vector's
        // elements.
        int paraIndex = static_cast<int>(pango_->paragraphs.size());
        pango_->paragraphs.push_back(std::move(para));
        const Paragraph& p = pango_->paragraphs.back();
        PangoLayoutIter* it = pango_layout_get_iter(p.layout);
        do {
            PangoLayoutLine* pl = pango_layout_iter_get_line_readonly(it);
            PangoRectangle logical;
            // This rectangle is placed within the whole pango layout, as the baseline is, so
            // subtracting its y from the baseline gives the ascent. The rectangle below is
            // relative to the line itself and supplies the width.
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            PangoRectangle own;
            pango_layout_line_get_extents(pl, nullptr, &own);
            int baseline = pango_layout_iter_get_baseline(it);
            TextLine line;
            line.start = charIndex(p, pl->start_index);
            line.end = charIndex(p, pl->start_index + pl->length);
            line.align = paraFormat.align;
            line.width = px(own.width);
            line.height = px(logical.height);
            line.ascent = px(baseline - logical.y);
            line.descent = line.height - line.ascent;
            line.leading = paraFormat.leading;
            line.y = y;
            y += line.height + line.leading;
            textWidth_ = std::max(textWidth_, line.width);
            lines_.push_back(line);
            pango_->refs.push_back({paraIndex, pl});
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        lines_.back().breaksParagraph = end < n;
        // Makes the last line reach the paragraph's end, so that the "\n" index equals its `end`,
        // as lineOfChar() expects.
        lines_.back().end = std::max(lines_.back().end, end);

        if (end >= n) {
            break;
        }
        start = end + 1;
    }
    // The last line's leading is not counted.
    textHeight_ = lines_.empty() ? 0 : lines_.back().y + lines_.back().height;
    if (n == 0) {
        textWidth_ = 0;
    }
    // Must come last, since it needs the finished line widths.
    setAlignWidth(alignWidth_);
}

void TextLayout::setAlignWidth(double width) {
    alignWidth_ = width;
    for (auto& line : lines_) {
        double room = std::max(0.0, width - line.width);
        line.x = line.align == TextAlign::CENTER  ? room / 2
                 : line.align == TextAlign::RIGHT ? room
                                                  : 0;
    }
}

int TextLayout::lineOfChar(std::size_t i) const {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const TextLine& line = lines_[l];
        if ((i >= line.start && i < line.end) || (i == line.end && line.breaksParagraph)) {
            return static_cast<int>(l);
        }
    }
    return -1;
}

// At a soft wrap one line's `end` is the next line's `start`, and the caret goes to the next line.
// An index past the text falls back to the last line.
int TextLayout::lineOfCaret(std::size_t i) const {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const TextLine& line = lines_[l];
        bool last = l + 1 == lines_.size();
        if ((i >= line.start && i < line.end) ||
            (i == line.end && (line.breaksParagraph || last))) {
            return static_cast<int>(l);
        }
    }
    return lines_.empty() ? -1 : static_cast<int>(lines_.size()) - 1;
}

// `l` must be a valid line index; it isn't checked. FALSE asks for the leading edge of the
// character.
double TextLayout::xOnLine(int l, std::size_t i) const {
    const Paragraph& p = pango_->paragraphs[pango_->refs[l].paragraph];
    int x = 0;
    i = std::clamp(i, lines_[l].start, lines_[l].end);
    pango_layout_line_index_to_x(pango_->refs[l].line, byteIndex(p, i), FALSE, &x);
    return lines_[l].x + px(x);
}

double TextLayout::caretX(std::size_t i) const {
    int l = lineOfCaret(i);
    return l < 0 ? 0 : xOnLine(l, i);
}

std::size_t TextLayout::caretAt(double x, double y) const {
    if (lines_.empty()) {
        return 0;
    }
    int l = 0;
    // Points above the first line or below the last use that line, and the gap left by leading
    // belongs to the line above it.
    while (l + 1 < numLines() && y >= lines_[l + 1].y) {
        ++l;
    }
    const TextLine& line = lines_[l];
    const Paragraph& p = pango_->paragraphs[pango_->refs[l].paragraph];
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(pango_->refs[l].line, pu(x - line.x), &index, &trailing);
    // `trailing` is above zero when the point is on the far half of the character, which moves the
    // caret past it.
    std::size_t c = charIndex(p, index) + static_cast<std::size_t>(trailing);
    return std::clamp(c, line.start, line.end);
}

// Stricter than caretAt(): a point in the leading gap or beside the line's text gives -1.
// `trailing` is ignored because the character itself is wanted, not the nearest gap.
long TextLayout::charAt(double x, double y) const {
    for (int l = 0; l < numLines(); ++l) {
        const TextLine& line = lines_[l];
        if (y < line.y || y >= line.y + line.height) {
            continue;
        }
        if (x < line.x || x >= line.x + line.width || line.start == line.end) {
            return -1;
        }
        const Paragraph& p = pango_->paragraphs[pango_->refs[l].paragraph];
        int index = 0, trailing = 0;
        pango_layout_line_x_to_index(pango_->refs[l].line, pu(x - line.x), &index, &trailing);
        std::size_t c = charIndex(p, index);
        return c < line.end ? static_cast<long>(c) : -1;
    }
    return -1;
}

Rect TextLayout::charBounds(std::size_t i) const {
    int l = lineOfChar(i);
    if (l < 0) {
        return {};
    }
    const TextLine& line = lines_[l];
    // The "\n" gets a box of no width at the end of its line.
    if (i >= line.end) {
        return {xOnLine(l, i), line.y, 0, line.height};
    }
    // In right-to-left text the next character lies to the left, so the smaller x is the box's
    // left side.
    double a = xOnLine(l, i), b = xOnLine(l, i + 1);
    return {std::min(a, b), line.y, std::abs(b - a), line.height};
}

void TextLayout::draw(Canvas& canvas, double ox, double oy, int first, int last) const {
    cairo_t* cr = CairoCanvas::contextOf(canvas);
    if (!cr) {
        return;
    }
    // Clamping lets a caller pass a range wider than the text; a reversed range draws nothing.
    first = std::max(first, 0);
    last = std::min(last, numLines() - 1);
    for (int l = first; l <= last; ++l) {
        const TextLine& line = lines_[l];
        // Pango draws a line from its baseline, hence the added ascent.
        cairo_move_to(cr, ox + line.x, oy + line.y + line.ascent);
        pango_cairo_show_layout_line(cr, pango_->refs[l].line);
    }
}

}  // namespace rt
