/*
 * Shows a box of styled text and lets the user select, scroll, copy and edit it. Setters that
 * alter the text, its formats or the box size end in changed(), which marks the layout stale,
 * pulls selection and scrolling back into range, refits an auto-sized box and asks for a redraw.
 * Readers and drawing reach the lines through layout(), which rebuilds them when stale. User input
 * arrives as events the field listens to on itself; keys, typing and pastes end in userInsert() or
 * userDelete(), whose result decides whether a change event follows. The pair anchor_ and caret_
 * holds the selection in either direction, and every index counts code points.
 */
#include "platform/text/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Event.h"
#include "platform/display/FocusEvent.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TextEvent.h"
#include "platform/input/Clipboard.h"
#include "platform/input/Keyboard.h"
#include "platform/render/CairoCanvas.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/HtmlText.h"
#include "platform/text/Utf8.h"

namespace rt {

namespace {

// One opener serves all fields. It is empty until setLinkOpener() runs, so callers test it before
// the call; the reference lets the setter replace it in place.
std::function<void(const std::string&)>& linkOpener() {
    static std::function<void(const std::string&)> f;
    return f;
}

// Listeners of the field's own events run first, so that they can cancel the edit.
constexpr int EDIT_PRIORITY = -1000;

// Editing reacts only to events aimed at the field itself.
template <class E>
void onOwn(TextField* field, const std::string& type, void (TextField::*handler)(E&)) {
    // The lambda holds a plain pointer, so the listener a field registers on itself does not keep
    // that field alive.
    field->on<E>(
        type,
        [field, handler](E& e) {
            if (e.target() == field) {
                (field->*handler)(e);
            }
        },
        false, EDIT_PRIORITY);
}

// Splits 0xRRGGBB into the 0 to 1 channels cairo takes: 0xFF8000 gives 1.0, about 0.5 and 0.
void setSource(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

// Decides where ctrl with an arrow, backspace or delete stops. Above ASCII the test is coarse:
// everything from 0xC0 up counts as part of a word, so "é" (0xE9) does, while a no-break space
// (0xA0) does not.
bool isWordChar(char32_t c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c >= 0xC0;
}

}  // namespace

TextField::TextField() {
    onOwn<KeyboardEvent>(this, KeyboardEvent::KEY_DOWN, &TextField::onKeyDown);
    onOwn<TextEvent>(this, TextEvent::TEXT_INPUT, &TextField::onTextInput);
    onOwn<MouseEvent>(this, MouseEvent::MOUSE_DOWN, &TextField::onMouseDown);
    onOwn<MouseEvent>(this, MouseEvent::MOUSE_MOVE, &TextField::onMouseMove);
    onOwn<MouseEvent>(this, MouseEvent::MOUSE_UP, &TextField::onMouseUp);
    addEventListener(
        MouseEvent::MOUSE_WHEEL,
        [this](Event& e) {
            auto* m = dynamic_cast<MouseEvent*>(&e);
            if (m && mouseWheelEnabled_ && e.target() == this) {
                // The delta is subtracted, so a positive one moves towards the first line.
                // setScrollV() clamps the result, so turning the wheel at either end sends no
                // scroll event.
                setScrollV(scrollV() - m->delta);
            }
        },
        false, EDIT_PRIORITY);
    auto redraw = [this](Event&) { invalidate(); };
    addEventListener(FocusEvent::FOCUS_IN, redraw);
    // Besides the redraw, which hides the selection and caret, losing focus ends a drag; otherwise
    // a later move with the button down would go on extending the selection.
    addEventListener(FocusEvent::FOCUS_OUT, [this](Event&) {
        dragging_ = false;
        invalidate();
    });
}

std::shared_ptr<TextField> TextField::create() {
    // The constructor is protected, which std::make_shared cannot reach, hence the plain new.
    return std::shared_ptr<TextField>(new TextField());
}

// Builds a field from its description. Most members are written directly, and the text goes in
// last: it takes the default format set before it, and the changed() it triggers lays out with the
// final box and flags.
std::shared_ptr<TextField> TextField::create(const TextFieldDef& spec) {
    auto tf = create();
    tf->setName(spec.name);
    tf->setPosition(spec.x, spec.y);
    tf->boxWidth_ = std::max(0.0, spec.width);
    tf->boxHeight_ = std::max(0.0, spec.height);
    TextFormat f;
    f.font = spec.font;
    f.size = spec.size;
    f.color = spec.color;
    f.align = textAlignFromName(spec.align);
    f.bold = spec.bold;
    f.italic = spec.italic;
    f.leading = spec.leading;
    f.letterSpacing = spec.letterSpacing;
    tf->setDefaultTextFormat(f);
    tf->multiline_ = spec.multiline;
    tf->wordWrap_ = spec.wordWrap;
    tf->type_ = spec.input ? TextFieldType::INPUT : TextFieldType::DYNAMIC;
    tf->password_ = spec.password;
    // An input field is selectable whatever the description says.
    tf->selectable_ = spec.selectable || spec.input;
    tf->border_ = spec.border;
    tf->borderColor_ = spec.borderColor & 0xFFFFFF;
    tf->background_ = spec.background;
    tf->backgroundColor_ = spec.backgroundColor & 0xFFFFFF;
    tf->setMaxChars(spec.maxChars);
    tf->setRestrict(spec.restrict);
    if (spec.html) {
        tf->setHtmlText(spec.text);
    } else {
        tf->setText(spec.text);
    }
    return tf;
}

void TextField::installSymbolFactory() {
    SymbolLibrary::setTextFieldFactory(
        [](const TextFieldDef& spec) -> DisplayObjectPtr { return create(spec); });
}

void TextField::setLinkOpener(std::function<void(const std::string&)> open) {
    linkOpener() = std::move(open);
}

// ---- text and formats

void TextField::setText(std::string_view utf8) {
    std::u32string t = Utf8::decode(utf8);
    // "\r" and "\r\n" end a paragraph like "\n".
    std::u32string clean;
    // For "a\r\nb\rc" the first "\r" is skipped because the "\n" after it is kept, and the lone
    // "\r" becomes "\n", which gives "a\nb\nc".
    clean.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r') {
            if (i + 1 < t.size() && t[i + 1] == '\n') {
                continue;
            }
            clean.push_back('\n');
        } else {
            clean.push_back(t[i]);
        }
    }
    text_.clear();
    text_.append(clean, defaultFormat_);
    // The caret and anchor keep their indexes across new text and are only cut to its length: a
    // caret at 8 stays at 8 in a text of 20 and moves to 5 in a text of 5.
    changed();
}

std::string TextField::htmlText() const {
    return HtmlText::toHtml(text_);
}

void TextField::setHtmlText(std::string_view html) {
    text_.clear();
    HtmlText::parse(html, defaultFormat_, text_);
    changed();
}

void TextField::appendText(std::string_view utf8) {
    // An empty range at the end makes replaceText() take the format of the last character, so
    // appended text continues that style; the default format applies only to an empty field.
    replaceText(length(), length(), utf8);
}

void TextField::replaceText(int begin, int end, std::string_view utf8) {
    int n = length();
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    const CharFormat& f = begin < n ? text_.formatAt(begin)
                          : n > 0   ? text_.formatAt(n - 1)
                                    : defaultFormat_;
    // The reference may point into the format table of text_, which replace() can change while it
    // works, so the format is copied first.
    CharFormat format = f;
    text_.replace(begin, end, Utf8::decode(utf8), format);
    changed();
}

void TextField::replaceSelectedText(std::string_view utf8) {
    std::u32string t = Utf8::decode(utf8);
    int b = selectionBeginIndex(), e = selectionEndIndex();
    text_.replace(b, e, t, defaultFormat_);
    // Set before changed(), so that its clamp checks the new caret against the new text.
    caret_ = anchor_ = b + static_cast<int>(t.size());
    changed();
}

void TextField::setDefaultTextFormat(const TextFormat& f) {
    // Merges only the properties set in f; the others keep their values. Characters already
    // present keep their own formats, so a new layout is asked for only when the field is empty.
    defaultFormat_ = defaultFormat_.with(f);
    if (text_.empty()) {
        changed();
    }
}

// Negative arguments stand for missing ones. With 5 characters, no index means [0, 5), index 2
// means [2, 3), and 3 with 9 is cut to [3, 5). An empty range, such as index 5 alone, answers with
// the default format.
TextFormat TextField::getTextFormat(int begin, int end) const {
    int n = length();
    if (begin < 0) {
        begin = 0;
        end = n;
    } else if (end < 0) {
        end = begin + 1;
    }
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (begin == end) {
        return defaultTextFormat();
    }
    return text_.getFormat(begin, end);
}

void TextField::setTextFormat(const TextFormat& f, int begin, int end) {
    int n = length();
    if (begin < 0) {
        begin = 0;
        end = n;
    } else if (end < 0) {
        end = begin + 1;
    }
    text_.setFormat(std::clamp(begin, 0, n), std::clamp(end, 0, n), f);
    changed();
}

void TextField::setTextColor(std::uint32_t rgb) {
    // Only the colour is set in this format, so applying it to the whole text leaves fonts, sizes
    // and links as they are.
    TextFormat f;
    f.color = rgb & 0xFFFFFF;
    defaultFormat_ = defaultFormat_.with(f);
    text_.setFormat(0, text_.length(), f);
    changed();
}

// ---- box and flags

void TextField::setWidth(double w) {
    // The box is measured before scaling: a width of 200 at scale 2 gives a box of 100. The
    // absolute value covers mirrored fields, and at scale 0 the width is taken as it is, which
    // avoids a division by zero. With autoSize on and wordWrap off, changed() then replaces the
    // width by that of the text.
    double s = std::abs(scaleX());
    boxWidth_ = std::max(0.0, s > 0 ? w / s : w);
    changed();
}

void TextField::setHeight(double h) {
    double s = std::abs(scaleY());
    boxHeight_ = std::max(0.0, s > 0 ? h / s : h);
    changed();
}

void TextField::setType(TextFieldType t) {
    type_ = t;
    invalidate();
}

void TextField::setDisplayAsPassword(bool v) {
    password_ = v;
    changed();
}

void TextField::setMultiline(bool v) {
    // Read only when the user inserts text. Paragraph breaks already present stay, so neither a
    // layout nor a redraw is needed.
    multiline_ = v;
}

void TextField::setWordWrap(bool v) {
    wordWrap_ = v;
    changed();
}

void TextField::setAutoSize(TextFieldAutoSize a) {
    autoSize_ = a;
    changed();
}

void TextField::setSelectable(bool v) {
    selectable_ = v;
    if (!v) {
        // Collapses the selection onto the caret, since the user can no longer change it.
        anchor_ = caret_;
    }
    invalidate();
}

void TextField::setBorder(bool v) {
    border_ = v;
    invalidate();
}

void TextField::setBorderColor(std::uint32_t rgb) {
    borderColor_ = rgb & 0xFFFFFF;
    invalidate();
}

void TextField::setBackground(bool v) {
    background_ = v;
    invalidate();
}

void TextField::setBackgroundColor(std::uint32_t rgb) {
    backgroundColor_ = rgb & 0xFFFFFF;
    invalidate();
}

// ---- layout

const TextLayout& TextField::layout() const {
    if (layoutDirty_) {
        // Cleared before the work because maxScrollV() below calls layout() again; with the flag
        // still set, that call would build once more and recurse without end.
        layoutDirty_ = false;
        layout_.build(text_, defaultFormat_, wordWrap_ ? boxWidth_ - 2 * GUTTER : 0, password_);
        layout_.setAlignWidth(boxWidth_ - 2 * GUTTER);
        // Fewer lines or a taller box can leave the old value out of range. Methods that index
        // lines()[scrollV_ - 1] after calling layout() rely on this clamp.
        scrollV_ = std::clamp(scrollV_, 1, std::max(1, maxScrollV()));
    }
    return layout_;
}

// The order matters: the layout is marked stale first so that applyAutoSize() measures the new
// text, and scrolling is clamped last because its limits depend on the box that step may have
// resized. The clamping of scroll values here sends no scroll event.
void TextField::changed() {
    layoutDirty_ = true;
    clampSelection();
    if (autoSize_ != TextFieldAutoSize::NONE) {
        applyAutoSize();
    }
    clampScroll();
    invalidate();
}

void TextField::applyAutoSize() {
    const TextLayout& l = layout();
    double h = l.textHeight() + 2 * GUTTER;
    if (!wordWrap_) {
        double w = l.textWidth() + 2 * GUTTER;
        // The change of width in the parent's units. When a box of 100 shrinks to 60 at scale 1,
        // dx is 40: CENTER moves x by 20 and RIGHT by 40, which holds the centre or the right edge
        // still. When the text grows, dx is negative and the field moves left.
        double dx = (boxWidth_ - w) * scaleX();
        if (autoSize_ == TextFieldAutoSize::CENTER) {
            setX(x() + dx / 2);
        } else if (autoSize_ == TextFieldAutoSize::RIGHT) {
            setX(x() + dx);
        }
        boxWidth_ = w;
        // The layout was aligned to the old box width. Without wrapping the line breaks do not
        // depend on the width, so setting the new one is enough and no rebuild is needed.
        layout_.setAlignWidth(boxWidth_ - 2 * GUTTER);
    }
    boxHeight_ = h;
}

void TextField::clampSelection() {
    int n = length();
    caret_ = std::clamp(caret_, 0, n);
    anchor_ = std::clamp(anchor_, 0, n);
}

void TextField::clampScroll() {
    scrollH_ = std::clamp(scrollH_, 0.0, maxScrollH());
    scrollV_ = std::clamp(scrollV_, 1, std::max(1, maxScrollV()));
}

double TextField::textWidth() const {
    return layout().textWidth();
}
double TextField::textHeight() const {
    return layout().textHeight();
}
int TextField::numLines() const {
    return layout().numLines();
}

int TextField::getLineIndexOfChar(int index) const {
    if (index < 0 || index >= length()) {
        return -1;
    }
    return layout().lineOfChar(index);
}

int TextField::getCharIndexAtPoint(double x, double y) const {
    const TextLayout& l = layout();
    if (l.numLines() == 0) {
        return -1;
    }
    double top = l.lines()[scrollV_ - 1].y;
    return static_cast<int>(l.charAt(x - GUTTER + scrollH_, y - GUTTER + top));
}

int TextField::getLineIndexAtPoint(double x, double y) const {
    const TextLayout& l = layout();
    if (l.numLines() == 0 || x < 0 || x >= boxWidth_) {
        return -1;
    }
    double ly = y - GUTTER + l.lines()[scrollV_ - 1].y;
    for (int i = 0; i < l.numLines(); ++i) {
        const TextLine& line = l.lines()[i];
        if (ly >= line.y && ly < line.y + line.height) {
            return i;
        }
    }
    return -1;
}

std::string TextField::getLineText(int line) const {
    const TextLayout& l = layout();
    if (line < 0 || line >= l.numLines()) {
        return {};
    }
    const TextLine& tl = l.lines()[line];
    // The end of a line excludes its "\n", so one more character is taken when the line closes a
    // paragraph; a line ended by wrapping has none to add. getLineLength() counts the same way.
    return text_.utf8(tl.start, tl.end + (tl.breaksParagraph ? 1 : 0));
}

int TextField::getLineOffset(int line) const {
    const TextLayout& l = layout();
    return line < 0 || line >= l.numLines() ? -1 : static_cast<int>(l.lines()[line].start);
}

int TextField::getLineLength(int line) const {
    const TextLayout& l = layout();
    if (line < 0 || line >= l.numLines()) {
        return -1;
    }
    const TextLine& tl = l.lines()[line];
    return static_cast<int>(tl.end - tl.start) + (tl.breaksParagraph ? 1 : 0);
}

TextLineMetrics TextField::getLineMetrics(int line) const {
    const TextLayout& l = layout();
    if (line < 0 || line >= l.numLines()) {
        return {};
    }
    const TextLine& tl = l.lines()[line];
    return {tl.x + GUTTER, tl.width, tl.height, tl.ascent, tl.descent, tl.leading};
}

Rect TextField::getCharBoundaries(int index) const {
    if (index < 0 || index >= length()) {
        return {};
    }
    Rect r = layout().charBounds(index);
    return {r.x + GUTTER, r.y + GUTTER, r.width, r.height};
}

// ---- scrolling

int TextField::scrollV() const {
    // Called for its side effect: a stale layout is rebuilt and scrollV_ clamped before it is
    // read.
    layout();
    return scrollV_;
}

void TextField::setScrollV(int line) {
    layout();
    int v = std::clamp(line, 1, std::max(1, maxScrollV()));
    if (v != scrollV_) {
        scrollV_ = v;
        invalidate();
        Event e(Event::SCROLL);
        dispatchEvent(e);
    }
}

// Walks back from the last line while everything down to the bottom of the text still fits. With
// five lines of 20 in a box 64 high, room is 60: the lines at y = 60 and 40 fit (100 - 40 = 60),
// the one at 20 does not, so the result is 3. A last line taller than the box still counts, so the
// result never exceeds the number of lines.
int TextField::maxScrollV() const {
    const TextLayout& l = layout();
    int n = l.numLines();
    if (n == 0) {
        return 1;
    }
    double room = boxHeight_ - 2 * GUTTER;
    const TextLine& last = l.lines()[n - 1];
    double bottom = last.y + last.height;
    int first = n - 1;
    while (first > 0 && bottom - l.lines()[first - 1].y <= room) {
        --first;
    }
    return first + 1;
}

// Walks forward from the first shown line. With five lines of 20, room 60 and scrollV_ 2, the line
// ending at 80 fits (80 - 20 = 60) and the one ending at 100 does not, giving 4. The first shown
// line is returned even when it is itself too tall.
int TextField::bottomScrollV() const {
    const TextLayout& l = layout();
    int n = l.numLines();
    if (n == 0) {
        return 1;
    }
    double room = boxHeight_ - 2 * GUTTER;
    int first = scrollV_ - 1;
    double top = l.lines()[first].y;
    int last = first;
    while (last + 1 < n && l.lines()[last + 1].y + l.lines()[last + 1].height - top <= room) {
        ++last;
    }
    return last + 1;
}

void TextField::setScrollH(double px) {
    double v = std::clamp(px, 0.0, maxScrollH());
    if (v != scrollH_) {
        scrollH_ = v;
        invalidate();
        Event e(Event::SCROLL);
        dispatchEvent(e);
    }
}

double TextField::maxScrollH() const {
    if (wordWrap_) {
        return 0;
    }
    return std::max(0.0, layout().textWidth() - (boxWidth_ - 2 * GUTTER));
}

// Scrolls no further than needed to bring the caret into view, and not at all when it is visible
// already.
void TextField::scrollToCaret() {
    const TextLayout& l = layout();
    if (l.numLines() == 0) {
        return;
    }
    double room = boxWidth_ - 2 * GUTTER;
    double cx = l.caretX(caret_);
    if (cx - scrollH_ > room) {
        setScrollH(cx - room);
    } else if (cx < scrollH_) {
        setScrollH(cx);
    }
    int line = l.lineOfCaret(caret_) + 1;
    if (line < scrollV_) {
        setScrollV(line);
    } else if (line > bottomScrollV()) {
        setScrollV(scrollV_ + line - bottomScrollV());
    }
}

// ---- selection and editing

void TextField::setSelection(int begin, int end) {
    int n = length();
    // begin may lie after end: the two are stored as given, and selectionBeginIndex() and
    // selectionEndIndex() sort them. Unlike setCaret(), this does not scroll.
    anchor_ = std::clamp(begin, 0, n);
    caret_ = std::clamp(end, 0, n);
    invalidate();
}

void TextField::setCaret(int index, bool extend) {
    // The clamp lets callers pass caret_ - 1 or caret_ + 1 at the ends of the text. With extend
    // the anchor stays, so the selection runs from it to the new caret.
    caret_ = std::clamp(index, 0, length());
    if (!extend) {
        anchor_ = caret_;
    }
    scrollToCaret();
    invalidate();
}

// Filters first, then cuts to the room left, and touches the text only if something remains.
// Returns whether the text was replaced, so that the caller knows whether to send the change
// event.
bool TextField::userInsert(std::u32string_view typed) {
    std::u32string accepted;
    for (char32_t c : typed) {
        if (c == '\r') {
            c = '\n';
        }
        // The condition picks one of two tests: a line break is dropped unless the field is
        // multiline, and any other control character, tab included, is always dropped.
        if (c == '\n' ? !multiline_ : c < 0x20 || c == 0x7F) {
            continue;
        }
        if (c != '\n') {
            // The filter's result is what gets inserted, and 0 refuses the character. Line breaks
            // bypass it, so a restrict pattern need not list them.
            c = restrict_.filter(c);
            if (c == 0) {
                continue;
            }
        }
        accepted.push_back(c);
    }
    int b = selectionBeginIndex(), e = selectionEndIndex();
    if (maxChars_ > 0) {
        // The selected characters are about to go, so they count as free: with a limit of 10, 8
        // characters and 3 selected, room is 10 - (8 - 3) = 5. Text set by code may exceed the
        // limit, hence the lower bound of 0.
        int room = std::max(0, maxChars_ - (length() - (e - b)));
        if (static_cast<int>(accepted.size()) > room) {
            accepted.resize(room);
        }
    }
    // Leaves before the replacement, so a refused key does not delete the selected text.
    if (accepted.empty()) {
        return false;
    }
    text_.replace(b, e, accepted, defaultFormat_);
    caret_ = anchor_ = b + static_cast<int>(accepted.size());
    changed();
    scrollToCaret();
    return true;
}

bool TextField::userDelete(int begin, int end) {
    // Callers may reach one past either end: backspace at the start passes (-1, 0), which becomes
    // the empty range (0, 0) and returns false, so no change event is sent.
    begin = std::clamp(begin, 0, length());
    end = std::clamp(end, begin, length());
    if (begin == end) {
        return false;
    }
    text_.replace(begin, end, U"", defaultFormat_);
    caret_ = anchor_ = begin;
    changed();
    scrollToCaret();
    return true;
}

void TextField::notifyChange() {
    Event e(Event::CHANGE, true);
    dispatchEvent(e);
}

void TextField::copySelection() const {
    // A password never leaves its field.
    if (password_ || selectionBeginIndex() == selectionEndIndex()) {
        return;
    }
    Clipboard::setText(text_.utf8(selectionBeginIndex(), selectionEndIndex()));
}

void TextField::onKeyDown(KeyboardEvent& e) {
    // A selectable field that is not an input still gets caret movement, select all and copy; the
    // cases that edit test input themselves.
    if (e.isDefaultPrevented() || (!isInput() && !selectable_)) {
        return;
    }
    bool input = isInput();
    bool shift = e.shiftKey;
    bool ctrl = e.ctrlKey;
    int b = selectionBeginIndex(), end = selectionEndIndex();
    const TextLayout& l = layout();
    const std::u32string& chars = text_.chars();
    // Leftwards it skips separators and then a word, landing on the start of that word; rightwards
    // it skips the word and then separators, landing on the start of the next. In "ab, cd" it goes
    // from 6 to 4 to 0, and from 0 to 4.
    auto wordStep = [&](int from, int dir) {
        int i = from;
        if (dir < 0) {
            while (i > 0 && !isWordChar(chars[i - 1])) {
                --i;
            }
            while (i > 0 && isWordChar(chars[i - 1])) {
                --i;
            }
        } else {
            int n = length();
            while (i < n && isWordChar(chars[i])) {
                ++i;
            }
            while (i < n && !isWordChar(chars[i])) {
                ++i;
            }
        }
        return i;
    };
    bool edited = false;
    switch (e.keyCode) {
        case Keyboard::BACKSPACE:
            if (input) {
                edited = b != end ? userDelete(b, end)
                                  : userDelete(ctrl ? wordStep(caret_, -1) : caret_ - 1, caret_);
            }
            break;
        case Keyboard::DELETE:
            if (input) {
                edited = b != end ? userDelete(b, end)
                                  : userDelete(caret_, ctrl ? wordStep(caret_, 1) : caret_ + 1);
            }
            break;
        case Keyboard::LEFT:
            // With a selection and no shift, the arrow drops the selection and puts the caret at
            // its near edge instead of stepping on.
            if (!shift && b != end) {
                setCaret(b, false);
            } else {
                setCaret(ctrl ? wordStep(caret_, -1) : caret_ - 1, shift);
            }
            break;
        case Keyboard::RIGHT:
            if (!shift && b != end) {
                setCaret(end, false);
            } else {
                setCaret(ctrl ? wordStep(caret_, 1) : caret_ + 1, shift);
            }
            break;
        case Keyboard::UP:
        case Keyboard::DOWN: {
            int line = l.lineOfCaret(caret_);
            int to = line + (e.keyCode == Keyboard::UP ? -1 : 1);
            // Up from the first line goes to the start of the text and down from the last to its
            // end; a field with no line for the caret takes the same path.
            if (line < 0 || to < 0 || to >= l.numLines()) {
                setCaret(e.keyCode == Keyboard::UP ? 0 : length(), shift);
            } else {
                const TextLine& t = l.lines()[to];
                // Aims at half the height of the target line so that the point falls inside it, at
                // the caret's present x. That x is not remembered, so passing through a short line
                // changes the column.
                setCaret(static_cast<int>(l.caretAt(l.caretX(caret_), t.y + t.height / 2)), shift);
            }
            break;
        }
        case Keyboard::HOME: {
            int line = l.lineOfCaret(caret_);
            setCaret(ctrl || line < 0 ? 0 : static_cast<int>(l.lines()[line].start), shift);
            break;
        }
        case Keyboard::END: {
            int line = l.lineOfCaret(caret_);
            setCaret(ctrl || line < 0 ? length() : static_cast<int>(l.lines()[line].end), shift);
            break;
        }
        case Keyboard::ENTER:
        case Keyboard::NUMPAD_ENTER:
            if (input && multiline_) {
                edited = userInsert(U"\n");
            }
            break;
        default:
            if (!ctrl) {
                break;
            }
            if (e.keyCode == Keyboard::letter('a')) {
                setSelection(0, length());
            } else if (e.keyCode == Keyboard::letter('c')) {
                copySelection();
            } else if (e.keyCode == Keyboard::letter('x') && input && !password_) {
                copySelection();
                edited = userDelete(b, end);
            } else if (e.keyCode == Keyboard::letter('v') && input) {
                // A paste is typing: listeners of "textInput" may refuse it.
                TextEvent paste(TextEvent::TEXT_INPUT, Clipboard::getText());
                // onTextInput() receives this event after the other listeners, inserts the text
                // and sends the change event itself, so nothing is left to do here.
                dispatchEvent(paste);
                return;
            }
            break;
    }
    if (edited) {
        notifyChange();
    }
}

void TextField::onTextInput(TextEvent& e) {
    if (!isInput() || e.isDefaultPrevented()) {
        return;
    }
    if (userInsert(Utf8::decode(e.text))) {
        notifyChange();
    }
}

int TextField::caretAtLocal(double x, double y) const {
    const TextLayout& l = layout();
    if (l.numLines() == 0) {
        return 0;
    }
    double top = l.lines()[scrollV_ - 1].y;
    return static_cast<int>(l.caretAt(x - GUTTER + scrollH_, y - GUTTER + top));
}

void TextField::onMouseDown(MouseEvent& e) {
    // Recorded before the early return, because onMouseUp() needs it to recognise a click on a
    // link even in a field that is neither selectable nor an input.
    pressedChar_ = getCharIndexAtPoint(e.localX, e.localY);
    if (e.isDefaultPrevented() || (!isInput() && !selectable_)) {
        return;
    }
    setCaret(caretAtLocal(e.localX, e.localY), e.shiftKey);
    dragging_ = true;
}

void TextField::onMouseMove(MouseEvent& e) {
    if (dragging_ && e.buttonDown) {
        setCaret(caretAtLocal(e.localX, e.localY), true);
    } else if (!e.buttonDown) {
        // A move without the button means the release went unseen, for instance outside the field,
        // so the drag ends here.
        dragging_ = false;
    }
}

void TextField::onMouseUp(MouseEvent& e) {
    dragging_ = false;
    int c = getCharIndexAtPoint(e.localX, e.localY);
    bool selected = selectionBeginIndex() != selectionEndIndex();
    // A link counts as clicked when press and release hit the same character and nothing is
    // selected, so a drag across it selects instead. Input fields do not follow links.
    if (c < 0 || c != pressedChar_ || selected || isInput()) {
        return;
    }
    const std::string& url = text_.formatAt(c).url;
    if (HtmlText::isEventUrl(url)) {
        // For these links only what follows the first six characters is sent, and the opener is
        // not involved.
        TextEvent link(TextEvent::LINK, url.substr(6));
        dispatchEvent(link);
        return;
    }
    if (url.empty() || !HtmlText::isSafeUrl(url)) {
        return;
    }
    TextEvent link(TextEvent::LINK, url);
    dispatchEvent(link);
    // A listener that cancels the event keeps the link from opening; without an opener the event
    // is all that happens.
    if (!link.isDefaultPrevented() && linkOpener()) {
        linkOpener()(url);
    }
}

// ---- display

bool TextField::focused() const {
    Stage* s = stage();
    return s && s->focus().get() == this;
}

Cursor TextField::cursor() const {
    return isInput() || selectable_ ? Cursor::IBEAM : Cursor::AUTO;
}

bool TextField::hitTestContent(double x, double y) const {
    // The right and bottom edges are outside, so two fields side by side do not both claim the
    // shared edge.
    return x >= 0 && y >= 0 && x < boxWidth_ && y < boxHeight_;
}

double TextField::getTweenProperty(std::string_view name) const {
    return DisplayObject::getTweenProperty(name);
}

void TextField::setTweenProperty(std::string_view name, double value) {
    if (name == "width") {
        setWidth(value);
    } else if (name == "height") {
        setHeight(value);
    } else {
        DisplayObject::setTweenProperty(name, value);
    }
}

// Paints background, border, selection, text and caret in that order, so each lies over the one
// before. A translucent field is drawn opaque into a group and blended once at the end; otherwise
// the background would show through the text.
void TextField::drawContent(Canvas& canvas, const RenderContext& ctx) const {
    cairo_t* cr = CairoCanvas::contextOf(canvas);
    if (!cr) {
        return;
    }
    const TextLayout& l = layout();
    bool group = ctx.alpha < 1;
    if (group) {
        // The group is as large as the clip: keep it to the device pixels of the box, which
        // holds everything drawn (whole pixels, so turned edges are not antialiased twice).
        cairo_save(cr);
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        // All four corners are transformed because, under rotation, any of them can be the
        // outermost in device space.
        for (double px : {0.0, boxWidth_}) {
            for (double py : {0.0, boxHeight_}) {
                double dx = px, dy = py;
                cairo_user_to_device(cr, &dx, &dy);
                x0 = std::min(x0, dx);
                y0 = std::min(y0, dy);
                x1 = std::max(x1, dx);
                y1 = std::max(y1, dy);
            }
        }
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // The rectangle is in device pixels, so the matrix is set aside while it is made and put
        // back before drawing. Edges at 10.3 and 50.2 become 10 and 51.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                        std::ceil(y1) - std::floor(y0));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
        cairo_push_group(cr);
    }
    cairo_save(cr);
    if (background_) {
        cairo_rectangle(cr, 0, 0, boxWidth_, boxHeight_);
        setSource(cr, backgroundColor_);
        cairo_fill(cr);
    }
    if (border_) {
        // A stroke lies half on each side of its path, so the half-pixel inset makes a line of
        // width 1 cover whole pixels at scale 1: for a box of 100 the path runs from 0.5 to 99.5
        // and the ink from 0 to 100.
        cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, boxWidth_ - 1), std::max(0.0, boxHeight_ - 1));
        cairo_set_line_width(cr, 1);
        setSource(cr, borderColor_);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0, 0, boxWidth_, boxHeight_);
    cairo_clip(cr);
    if (l.numLines() > 0) {
        int first = scrollV_ - 1;
        double ox = GUTTER - scrollH_;
        // Brings the first shown line to the gutter: with lines of 20 and scrollV_ at 3, oy is 2 -
        // 40 = -38, so the line at 40 is drawn at 2.
        double oy = GUTTER - l.lines()[first].y;
        int last = first;
        // Takes in a line that is only partly inside the box, which bottomScrollV() leaves out;
        // the clip cuts it.
        while (last + 1 < l.numLines() && l.lines()[last + 1].y + oy < boxHeight_) {
            ++last;
        }
        bool hasFocus = focused();
        int sb = selectionBeginIndex(), se = selectionEndIndex();
        if (hasFocus && sb != se) {
            cairo_set_source_rgba(cr, 0.2, 0.5, 1.0, 0.35);
            for (int i = first; i <= last; ++i) {
                const TextLine& line = l.lines()[i];
                // Narrows the selection to this line; only a piece of positive width adds a
                // rectangle.
                double x0 = l.xOnLine(i, std::max<std::size_t>(sb, line.start));
                double x1 = l.xOnLine(i, std::min<std::size_t>(se, line.end));
                // A selected paragraph end shows as a little block after the line.
                bool selectsBreak = line.breaksParagraph &&
                                    static_cast<std::size_t>(sb) <= line.end &&
                                    static_cast<std::size_t>(se) > line.end;
                if (selectsBreak) {
                    x1 += 4;
                }
                if (x1 > x0) {
                    cairo_rectangle(cr, ox + x0, oy + line.y, x1 - x0, line.height);
                }
            }
            // One fill for all rectangles paints each pixel once, so lines that overlap do not get
            // a darker band.
            cairo_fill(cr);
        }
        setSource(cr, defaultFormat_.color);
        l.draw(canvas, ox, oy, first, last);
        if (hasFocus && isInput() && sb == se) {
            int cl = l.lineOfCaret(caret_);
            if (cl >= 0) {
                const TextLine& line = l.lines()[cl];
                // Rounding plus a half centres the line on a pixel column at scale 1: 12.3 becomes
                // 12.5 and covers 12 to 13.
                double cx = std::round(ox + l.caretX(caret_)) + 0.5;
                cairo_move_to(cr, cx, oy + line.y);
                cairo_line_to(cr, cx, oy + line.y + line.height);
                cairo_set_line_width(cr, 1);
                setSource(cr, defaultFormat_.color);
                cairo_stroke(cr);
            }
        }
    }
    // Undoes the clip to the box before the group is blended. The restore after the blending
    // matches the save made when the group began and drops the device clip.
    cairo_restore(cr);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, ctx.alpha);
        cairo_restore(cr);
    }
}

}  // namespace rt
