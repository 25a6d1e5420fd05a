#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display/Canvas.h"
#include "platform/display/Geometry.h"
#include "platform/text/StyledText.h"

namespace rt {

// One laid-out line, in layout coordinates: (0, 0) is the top left of the first line.
struct TextLine {
    std::size_t start = 0;         // index of the first character
    std::size_t end = 0;           // past the last character; a paragraph's "\n" is not counted
    bool breaksParagraph = false;  // a "\n" follows the line
    TextAlign align = TextAlign::LEFT;
    double x = 0, y = 0;
    double width = 0, height = 0;
    double ascent = 0, descent = 0, leading = 0;
};

// The lines of a styled text laid out by pango, one pango layout per paragraph, with the
// runtime's line stacking (each line's height plus its paragraph's leading).
class TextLayout {
  public:
    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Lays the text out. `emptyFormat` sizes the line of an empty text; `wrapWidth` <= 0 keeps
    // every paragraph on one line; `password` shows every character as "*".
    void build(const StyledText& text, const CharFormat& emptyFormat, double wrapWidth,
               bool password);
    // The width lines are aligned in (left, centre, right) from then on.
    void setAlignWidth(double width);

    const std::vector<TextLine>& lines() const { return lines_; }
    int numLines() const { return static_cast<int>(lines_.size()); }
    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }

    // The line holding a character (its "\n" included), or -1 past the text.
    int lineOfChar(std::size_t i) const;
    // The line the caret stands on before character i (i may be the text's length).
    int lineOfCaret(std::size_t i) const;
    // The x of the caret before character i on its line.
    double caretX(std::size_t i) const;
    // The x before character i on a given line (i clamped to the line).
    double xOnLine(int line, std::size_t i) const;
    // The caret position nearest a point.
    std::size_t caretAt(double x, double y) const;
    // The character under a point, or -1.
    long charAt(double x, double y) const;
    // The box of one character; empty past the text.
    Rect charBounds(std::size_t i) const;

    // Draws lines [first, last] with (0, 0) of the layout at (ox, oy), in the canvas's current
    // colour (a cairo canvas only).
    void draw(Canvas& canvas, double ox, double oy, int first, int last) const;

  private:
    // The pango side: one layout a paragraph, and the pango line of each TextLine.
    struct Pango;
    void clear();

    std::unique_ptr<Pango> pango_;
    std::vector<TextLine> lines_;
    double textWidth_ = 0;
    double textHeight_ = 0;
    double alignWidth_ = 0;
};

}  // namespace rt
