#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/DisplayObject.h"
#include "platform/symbols/TextFieldDef.h"
#include "platform/text/StyledText.h"
#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextRestrict.h"

namespace rt {

class KeyboardEvent;
class MouseEvent;
class TextEvent;

enum class TextFieldType { DYNAMIC, INPUT };
// How a field fits its box to its text: NONE keeps the box; LEFT, CENTER and RIGHT size it to
// the text keeping the left edge, the centre or the right edge (only the height with wordWrap).
enum class TextFieldAutoSize { NONE, LEFT, CENTER, RIGHT };

struct TextLineMetrics {
    double x = 0, width = 0, height = 0, ascent = 0, descent = 0, leading = 0;
};

// A box of text: plain or the HTML subset of HtmlText, shown or typed into. The text sits
// inside a 2-pixel gutter on every side. Character indexes count code points; paragraphs are
// separated by "\n". Line numbers of the scroll properties start at 1, line indexes at 0.
//
// An input field takes the keyboard focus when pressed, inserts text from "textInput" events
// (cancel one to refuse it) and edits with the keys backspace, delete, arrows, home, end,
// enter (multiline), ctrl+A/C/X/V (through rt::Clipboard); every edit by the user then sends
// "change". Text set by code sends nothing and ignores maxChars and restrict.
class TextField : public DisplayObject {
  public:
    static constexpr double GUTTER = 2;

    static std::shared_ptr<TextField> create();
    // A field as an editor symbol describes it (box, format, flags, text).
    static std::shared_ptr<TextField> create(const TextFieldDef& spec);
    // Makes the text-field children of symbols TextFields.
    static void installSymbolFactory();

    // Opens a link the user clicked (http or https only ever reach it).
    static void setLinkOpener(std::function<void(const std::string&)> open);

    std::string text() const { return text_.utf8(); }
    // Replaces the whole text, in the default format.
    void setText(std::string_view utf8);
    std::string htmlText() const;
    void setHtmlText(std::string_view html);
    void appendText(std::string_view utf8);
    // Replaces [begin, end) in the format of the character at begin (the default when none).
    void replaceText(int begin, int end, std::string_view utf8);
    // Replaces the selection, in the default format, and puts the caret after the new text.
    void replaceSelectedText(std::string_view utf8);
    int length() const { return static_cast<int>(text_.length()); }

    // The format of new text: text set by code and typed text.
    TextFormat defaultTextFormat() const { return defaultFormat_.toTextFormat(); }
    void setDefaultTextFormat(const TextFormat& f);
    // No index: the whole text; one index: that character; two: [begin, end).
    TextFormat getTextFormat(int begin = -1, int end = -1) const;
    void setTextFormat(const TextFormat& f, int begin = -1, int end = -1);
    std::uint32_t textColor() const { return defaultFormat_.color; }
    // Colours the whole text and the default format.
    void setTextColor(std::uint32_t rgb);

    // The box; setting width or height changes the box, not the scale.
    double boxWidth() const { return boxWidth_; }
    double boxHeight() const { return boxHeight_; }
    void setWidth(double w) override;
    void setHeight(double h) override;

    TextFieldType type() const { return type_; }
    void setType(TextFieldType t);
    bool isInput() const { return type_ == TextFieldType::INPUT; }
    bool displayAsPassword() const { return password_; }
    void setDisplayAsPassword(bool v);
    bool multiline() const { return multiline_; }
    void setMultiline(bool v);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v);
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);
    bool selectable() const { return selectable_; }
    void setSelectable(bool v);
    // The most characters the user may type; 0 for no limit.
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }
    // The characters the user may type (TextRestrict syntax); empty for all.
    const std::string& restrict() const { return restrict_.pattern(); }
    void setRestrict(std::string_view pattern) { restrict_ = TextRestrict(pattern); }
    bool border() const { return border_; }
    void setBorder(bool v);
    std::uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(std::uint32_t rgb);
    bool background() const { return background_; }
    void setBackground(bool v);
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::uint32_t rgb);
    bool mouseWheelEnabled() const { return mouseWheelEnabled_; }
    void setMouseWheelEnabled(bool v) { mouseWheelEnabled_ = v; }

    // Metrics, in pixels, gutter excluded.
    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    // The line of a character (its "\n" belongs to the line it ends), -1 past the text.
    int getLineIndexOfChar(int index) const;
    // The character under a point of the field's coordinates, -1 when none.
    int getCharIndexAtPoint(double x, double y) const;
    int getLineIndexAtPoint(double x, double y) const;
    // A line's characters, its "\n" included.
    std::string getLineText(int line) const;
    int getLineOffset(int line) const;
    int getLineLength(int line) const;
    TextLineMetrics getLineMetrics(int line) const;
    // A character's box in the field's coordinates (gutter included, scrolling not).
    Rect getCharBoundaries(int index) const;

    // The first line shown (from 1), the greatest value it may take, the last line shown whole.
    int scrollV() const;
    void setScrollV(int line);
    int maxScrollV() const;
    int bottomScrollV() const;
    // Horizontal scrolling in pixels.
    double scrollH() const { return scrollH_; }
    void setScrollH(double px);
    double maxScrollH() const;

    int caretIndex() const { return caret_; }
    int selectionBeginIndex() const { return std::min(anchor_, caret_); }
    int selectionEndIndex() const { return std::max(anchor_, caret_); }
    // Selects [begin, end); the caret goes to end.
    void setSelection(int begin, int end);

    bool acceptsFocus() const override { return isInput() || selectable_; }
    Cursor cursor() const override;
    void drawContent(Canvas& canvas, const RenderContext& ctx) const override;
    Rect contentBounds() const override { return {0, 0, boxWidth_, boxHeight_}; }
    bool hitTestContent(double x, double y) const override;
    // "width" and "height" tween the box.
    double getTweenProperty(std::string_view name) const override;
    void setTweenProperty(std::string_view name, double value) override;

  protected:
    TextField();

  private:
    bool focused() const;
    const TextLayout& layout() const;
    // After any change of text, format or box: lays out again when the box follows the text.
    void changed();
    void applyAutoSize();
    void clampSelection();
    void clampScroll();
    void scrollToCaret();
    void setCaret(int index, bool extend);
    // Inserts text the user typed or pasted, filtered by multiline, restrict and maxChars.
    bool userInsert(std::u32string_view typed);
    bool userDelete(int begin, int end);
    void notifyChange();
    void onKeyDown(KeyboardEvent& e);
    void onTextInput(TextEvent& e);
    void onMouseDown(MouseEvent& e);
    void onMouseMove(MouseEvent& e);
    void onMouseUp(MouseEvent& e);
    int caretAtLocal(double x, double y) const;
    void copySelection() const;

    StyledText text_;
    CharFormat defaultFormat_;
    mutable TextLayout layout_;
    mutable bool layoutDirty_ = true;
    double boxWidth_ = 100;
    double boxHeight_ = 100;
    TextFieldType type_ = TextFieldType::DYNAMIC;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::NONE;
    bool password_ = false;
    bool multiline_ = false;
    bool wordWrap_ = false;
    bool selectable_ = true;
    bool border_ = false;
    bool background_ = false;
    bool mouseWheelEnabled_ = true;
    std::uint32_t borderColor_ = 0x000000;
    std::uint32_t backgroundColor_ = 0xFFFFFF;
    int maxChars_ = 0;
    TextRestrict restrict_;
    mutable int scrollV_ = 1;
    double scrollH_ = 0;
    int caret_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
    int pressedChar_ = -1;
};

}  // namespace rt
