/*
 * Drives TextField directly for measuring, wrapping, scrolling and formats, and through a Stage
 * for typing, keys and pointer presses. Many expected numbers rest on glyph widths at 12 px and on
 * a margin of 2 px on each side of the box, so a box 60 wide leaves 56 for text. The input tests
 * share a focused field and a counter of change events: user edits raise it, changes made by code
 * do not. The link opener, the clipboard and the symbol text factory are shared between tests, so
 * they are set and reset around use.
 */
#include "platform/text/TextField.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/display/TextEvent.h"
#include "platform/input/Clipboard.h"
#include "platform/input/Keyboard.h"
#include "platform/render/Renderer.h"
#include "platform/symbols/SymbolLibrary.h"

namespace {

using rt::Keyboard;
using rt::TextField;

// Single line without wrapping unless asked otherwise; multiline and wordWrap are separate
// switches, and the wrapping tests need both.
std::shared_ptr<TextField> field(double w, double h, bool multiline = false, bool wrap = false) {
    auto tf = TextField::create();
    tf->setWidth(w);
    tf->setHeight(h);
    tf->setMultiline(multiline);
    tf->setWordWrap(wrap);
    return tf;
}

// An input field on a stage with the focus, and a count of its change events.
class InputFieldTest : public ::testing::Test {
  protected:
    // Typed text and keys go to whatever has the focus, so the field must be on the stage and
    // focused before type() or key() is used. Clearing the clipboard backend keeps these tests off
    // the system clipboard.
    void SetUp() override {
        tf->setType(rt::TextFieldType::INPUT);
        stage->addChild(tf);
        stage->setFocus(tf);
        tf->addEventListener(rt::Event::CHANGE, [this](rt::Event&) { ++changes; });
        rt::Clipboard::setBackend(nullptr, nullptr);
    }
    // Sends the whole string as one text event, so it counts as one change however long it is.
    void type(const std::string& s) { stage->textInput(s); }
    // Modifiers are set before the key goes down and cleared after it, so a shift or ctrl does not
    // leak into the next key or typed text.
    void key(std::uint32_t code, bool shift = false, bool ctrl = false) {
        stage->setModifiers({shift, ctrl, false});
        stage->keyDown(code);
        stage->setModifiers({});
    }

    std::shared_ptr<rt::Stage> stage = rt::Stage::create();
    std::shared_ptr<TextField> tf = field(200, 22);
    int changes = 0;
};

TEST(TextFieldTest, MetricsOfPlainTextAreStableAndSensible) {
    auto tf = field(400, 100);
    tf->setText("Hello");
    // DejaVu Sans at 12 px, unhinted: H e l l o = 0.752 + 0.615 + 0.278 * 2 + 0.612 em.
    EXPECT_NEAR(tf->textWidth(), 30.42, 0.05);
    double lineHeight = tf->textHeight();
    EXPECT_NEAR(lineHeight, 13.97, 0.05);
    EXPECT_EQ(tf->numLines(), 1);

    tf->setText("iiii");
    double narrow = tf->textWidth();
    tf->setText("WWWW");
    EXPECT_GT(tf->textWidth(), 3 * narrow);

    tf->setText("Hello");
    // Only the size is given; fields of the format that are not set leave the text as it was, so
    // the width simply doubles.
    tf->setTextFormat({.size = 24});
    EXPECT_NEAR(tf->textWidth(), 2 * 30.42, 0.1);
    tf->setTextFormat({.size = 12, .bold = true});
    EXPECT_GT(tf->textWidth(), 31);

    tf->setText("");
    EXPECT_EQ(tf->textWidth(), 0);
    // An empty field still has one line, of width 0.
    EXPECT_EQ(tf->numLines(), 1);

    // "\r\n" is stored as a single "\n", so it counts as one character and one break.
    tf->setText("a\nb\r\nc");
    EXPECT_EQ(tf->text(), "a\nb\nc");
    EXPECT_EQ(tf->numLines(), 3);
    EXPECT_NEAR(tf->textHeight(), 3 * lineHeight, 0.01);
    tf->setText("a\n");
    // A final line break opens an empty line after it.
    EXPECT_EQ(tf->numLines(), 2);
}

TEST(TextFieldTest, FaceNamesMapOntoTheShippedFamilies) {
    auto tf = field(400, 100);
    tf->setText("Hello");
    double sans = tf->textWidth();
    // The name asked for is kept and read back, even though the glyphs come from a shipped family:
    // Arial measures the same as the default font.
    tf->setTextFormat({.font = "Arial"});
    EXPECT_DOUBLE_EQ(tf->textWidth(), sans);
    EXPECT_EQ(tf->getTextFormat().font, "Arial");
    tf->setTextFormat({.font = "Courier New"});
    EXPECT_NEAR(tf->textWidth(), 5 * 0.602 * 12, 0.05);  // monospaced advances
}

TEST(TextFieldTest, WordWrapBreaksAtBlanksAndCutsLongWords) {
    auto tf = field(60, 200, true, true);
    tf->setText("The quick brown fox jumps over the lazy dog");
    std::vector<std::string> lines;
    for (int i = 0; i < tf->numLines(); ++i) {
        lines.push_back(tf->getLineText(i));
    }
    // Lines keep the blank they break at, so joining them gives the full text again. With 56 px of
    // room, "The quick" does not fit on one line but "over the" does.
    EXPECT_EQ(lines, (std::vector<std::string>{"The ", "quick ", "brown ", "fox ", "jumps ",
                                               "over the ", "lazy dog"}));
    EXPECT_LE(tf->textWidth(), 56);
    EXPECT_EQ(tf->getLineIndexOfChar(0), 0);
    EXPECT_EQ(tf->getLineIndexOfChar(4), 1);  // the "q" of "quick"
    EXPECT_EQ(tf->getLineOffset(1), 4);
    EXPECT_EQ(tf->getLineLength(1), 6);
    // The index just past the last character belongs to no line and gives -1.
    EXPECT_EQ(tf->getLineIndexOfChar(tf->length()), -1);

    tf->setText("Anticonstitutionnellement");
    EXPECT_GT(tf->numLines(), 2);
    int total = 0;
    for (int i = 0; i < tf->numLines(); ++i) {
        total += tf->getLineLength(i);
        EXPECT_LE(tf->getLineMetrics(i).width, 56);
    }
    // The lengths add up to the whole, so cutting a word too wide for the box neither loses a
    // character nor counts one twice.
    EXPECT_EQ(total, tf->length());

    tf->setText("para one two\nx");
    EXPECT_EQ(tf->getLineText(0), "para one ");
    EXPECT_EQ(tf->getLineText(1), "two\n");
    // Indices 0 to 8 are "para one ", 9 to 11 "two", 12 the break and 13 the "x".
    EXPECT_EQ(tf->getLineIndexOfChar(12), 1);  // the "\n" ends its line
    EXPECT_EQ(tf->getLineIndexOfChar(13), 2);
}

TEST(TextFieldTest, WithoutWordWrapEveryParagraphIsOneLine) {
    auto tf = field(60, 200, true, false);
    tf->setText("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(tf->numLines(), 1);
    EXPECT_GT(tf->textWidth(), 200);
    // What can be scrolled is the part of the line beyond the 56 px visible.
    EXPECT_DOUBLE_EQ(tf->maxScrollH(), tf->textWidth() - 56);
}

TEST(TextFieldTest, LoweringTheSizeFitsALongTextInItsBox) {
    // The shrink-to-fit loop of the text bindings, on the metrics it reads.
    auto tf = field(120, 40, true, true);
    tf->setDefaultTextFormat({.size = 30});
    tf->setText("Une phrase un peu trop longue pour sa boite");
    // True while the text is still too large in width, in height or in lines out of view. The
    // lower limit of 3 makes the loop end even for text that fits at no size.
    auto exceeds = [&] {
        double size = tf->getTextFormat().size.value_or(0);
        return size > 3 &&
               (tf->textWidth() > tf->boxWidth() - 5 || tf->textHeight() >= tf->boxHeight() ||
                tf->bottomScrollV() < tf->numLines());
    };
    EXPECT_TRUE(exceeds());
    double lastHeight = tf->textHeight();
    while (exceeds()) {
        double size = *tf->getTextFormat().size - 1;
        // The first call resizes the text already there; the second changes the default that text
        // set later would take.
        tf->setTextFormat({.size = size});
        tf->setDefaultTextFormat({.size = size});
        EXPECT_LE(tf->textHeight(), lastHeight + 1e-9);  // never grows as the size falls
        lastHeight = tf->textHeight();
    }
    double fitted = *tf->getTextFormat().size;
    EXPECT_GT(fitted, 3);
    EXPECT_LT(fitted, 14);
    EXPECT_EQ(tf->bottomScrollV(), tf->numLines());
    tf->setTextFormat({.size = fitted + 1});
    // Going down from 30 in steps of 1, the loop stops at the first size that fits, so one step
    // back up must be too large again.
    EXPECT_TRUE(exceeds());  // the largest size that fits
}

TEST(TextFieldTest, AutoSizeFitsTheBoxToTheText) {
    struct Case {
        rt::TextFieldAutoSize mode;
        double x;  // where the box starts once fitted, from x 100 and width 200
    };
    auto probe = field(200, 50);
    probe->setText("Hello");
    // The fitted box is the text plus both margins, 30.42 + 4 = 34.42. From x 100 and width 200,
    // LEFT stays at 100, CENTER starts at about 182.79 and RIGHT at about 265.58, which keeps the
    // right edge at 300.
    double w = probe->textWidth() + 4;
    const Case cases[] = {{rt::TextFieldAutoSize::LEFT, 100},
                          {rt::TextFieldAutoSize::CENTER, 100 + (200 - w) / 2},
                          {rt::TextFieldAutoSize::RIGHT, 100 + 200 - w}};
    for (const Case& c : cases) {
        auto tf = field(200, 50);
        tf->setX(100);
        tf->setAutoSize(c.mode);
        tf->setText("Hello");
        EXPECT_NEAR(tf->boxWidth(), w, 1e-9);
        EXPECT_NEAR(tf->boxHeight(), tf->textHeight() + 4, 1e-9);
        EXPECT_NEAR(tf->x(), c.x, 1e-9);
        EXPECT_NEAR(tf->width(), w, 1e-9);
    }
    auto wrapped = field(60, 20, true, true);
    wrapped->setAutoSize(rt::TextFieldAutoSize::LEFT);
    wrapped->setText("The quick brown fox");
    // With word wrap on, the width is given and only the height follows the text.
    EXPECT_EQ(wrapped->boxWidth(), 60);
    EXPECT_NEAR(wrapped->boxHeight(), wrapped->textHeight() + 4, 1e-9);
}

TEST(TextFieldTest, ScrollValues) {
    auto probe = field(100, 100, true);
    probe->setText("x");
    double line = probe->textHeight();
    // Room for three whole lines and a part of a fourth.
    auto tf = field(100, 3.5 * line + 4, true);
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "line " + std::to_string(i) + (i < 9 ? "\n" : "");
    }
    tf->setText(text);
    int scrolls = 0;
    tf->addEventListener(rt::Event::SCROLL, [&](rt::Event&) { ++scrolls; });
    EXPECT_EQ(tf->numLines(), 10);
    EXPECT_EQ(tf->scrollV(), 1);
    // Scroll positions are line numbers from 1. Three whole lines fit, so the bottom is 3 and the
    // last possible top is 10 - 3 + 1 = 8; the partly visible fourth line does not count.
    EXPECT_EQ(tf->bottomScrollV(), 3);
    EXPECT_EQ(tf->maxScrollV(), 8);
    tf->setScrollV(5);
    EXPECT_EQ(tf->bottomScrollV(), 7);
    // With scrollV at 5 the top line shown is index 4, as line indices count from 0. Points are in
    // the field's own space, after scrolling.
    EXPECT_EQ(tf->getCharIndexAtPoint(4, 3), tf->getLineOffset(4));
    // Values outside 1 to 8 are clamped: 100 gives 8 and 0 gives 1.
    tf->setScrollV(100);
    EXPECT_EQ(tf->scrollV(), 8);
    EXPECT_EQ(tf->bottomScrollV(), 10);
    tf->setScrollV(0);
    EXPECT_EQ(tf->scrollV(), 1);
    // One event for each of the three moves, to 5, 8 and 1.
    EXPECT_EQ(scrolls, 3);

    tf->setText("short");
    EXPECT_EQ(tf->maxScrollV(), 1);
    EXPECT_EQ(tf->bottomScrollV(), 1);
}

TEST(TextFieldTest, CharIndexAtPoint) {
    auto tf = field(200, 40);
    tf->setText("Hello");
    EXPECT_EQ(tf->getCharIndexAtPoint(3, 8), 0);
    // The "o" runs from about 25.08 to 32.42, so x 32 is still on it. Points right of the text or
    // below its single line give -1.
    EXPECT_EQ(tf->getCharIndexAtPoint(2 + 30, 8), 4);
    EXPECT_EQ(tf->getCharIndexAtPoint(150, 8), -1);
    EXPECT_EQ(tf->getCharIndexAtPoint(3, 30), -1);
    // The "e" starts after the 2 px margin and the width of "H", at about 11.02.
    rt::Rect b = tf->getCharBoundaries(1);
    EXPECT_NEAR(b.x, 2 + 0.752 * 12, 0.05);
    EXPECT_NEAR(b.width, 0.615 * 12, 0.05);
}

TEST(TextFieldTest, FormatsOfRangesAndTheWholeText) {
    auto tf = field(300, 40);
    tf->setDefaultTextFormat({.font = "Verdana", .size = 14, .color = 0x123456});
    tf->setText("Hello world");
    rt::TextFormat all = tf->getTextFormat();
    EXPECT_EQ(all.size, 14);
    EXPECT_EQ(all.color, 0x123456u);
    // The range is 6 up to but not including 11, the word "world".
    tf->setTextFormat({.size = 20, .bold = true}, 6, 11);
    EXPECT_FALSE(tf->getTextFormat().size.has_value());  // mixed sizes: the whole has none
    EXPECT_FALSE(tf->getTextFormat().bold.has_value());
    EXPECT_EQ(tf->getTextFormat().font, "Verdana");
    EXPECT_EQ(tf->getTextFormat(6).size, 20);
    EXPECT_EQ(tf->getTextFormat(0, 5).size, 14);
    // Text set anew takes the default format again.
    tf->setText("plain");
    EXPECT_EQ(tf->getTextFormat().size, 14);
    // Setting the colour changes the existing text and the default format together.
    tf->setTextColor(0xFF0000);
    EXPECT_EQ(tf->getTextFormat().color, 0xFF0000u);
    EXPECT_EQ(tf->defaultTextFormat().color, 0xFF0000u);
}

TEST(TextFieldTest, HtmlTextShowsTheSubsetAndReadsBack) {
    auto tf = field(300, 40, true);
    tf->setHtmlText("<font color='#FF0000'>Red</font> <b>&lt;b&gt;</b> <blink>x</blink>");
    EXPECT_EQ(tf->text(), "Red <b> <blink>x</blink>");
    EXPECT_EQ(tf->getTextFormat(0).color, 0xFF0000u);
    // In "Red <b> ..." index 5 is the "b" of the decoded "<b>", which the real tag makes bold.
    EXPECT_EQ(tf->getTextFormat(5).bold, true);
    std::string html = tf->htmlText();
    auto copy = field(300, 40, true);
    copy->setHtmlText(html);
    EXPECT_EQ(copy->text(), tf->text());
    EXPECT_EQ(copy->getTextFormat(0).color, 0xFF0000u);
}

TEST(TextFieldTest, ClickOnAWebLinkOpensIt) {
    std::vector<std::string> opened;
    // The opener is shared by all fields and writes to a local list, so it is taken out at the end
    // of the test.
    TextField::setLinkOpener([&](const std::string& u) { opened.push_back(u); });
    auto stage = rt::Stage::create();
    auto tf = field(300, 40);
    stage->addChild(tf);
    tf->setHtmlText("<a href='https://example.org'>web</a> <a href='javascript:alert(1)'>js</a>");
    std::vector<std::string> events;
    tf->on<rt::TextEvent>(rt::TextEvent::LINK, [&](rt::TextEvent& e) { events.push_back(e.text); });
    stage->pointerDown(6, 8);
    stage->pointerUp(6, 8);
    // In "web js" index 5 is the "s" of the second link. Its javascript address was dropped in
    // parsing, so the click neither opens anything nor sends a LINK event.
    rt::Rect js = tf->getCharBoundaries(5);
    stage->pointerDown(js.x + 2, 8);
    stage->pointerUp(js.x + 2, 8);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org"}));
    EXPECT_EQ(events, (std::vector<std::string>{"https://example.org"}));

    // An event link tells the field its text and opens nothing.
    tf->setHtmlText("<a href='event:next-hairs'>next</a>");
    stage->pointerDown(6, 8);
    stage->pointerUp(6, 8);
    EXPECT_EQ(opened.size(), 1u);
    // The event carries the part after "event:", whereas a web link carries its full address.
    EXPECT_EQ(events.back(), "next-hairs");
    TextField::setLinkOpener(nullptr);
}

TEST(TextFieldTest, SymbolSpecBecomesAField) {
    // Makes the symbol library build real fields in place of placeholders. It is undone right
    // after the field is made, before the first check.
    TextField::installSymbolFactory();
    rt::TextFieldDef spec;
    spec.name = "txtName";
    spec.x = 10;
    spec.y = 20;
    spec.width = 150;
    spec.height = 30;
    spec.font = "Arial";
    spec.size = 16;
    spec.color = 0x00FF00;
    spec.align = "center";
    spec.input = true;
    spec.maxChars = 12;
    spec.restrict = "0-9";
    spec.html = true;
    spec.text = "<b>42</b>";
    auto obj = rt::SymbolLibrary::createTextField(spec);
    rt::SymbolLibrary::setTextFieldFactory(nullptr);
    auto tf = std::dynamic_pointer_cast<TextField>(obj);
    ASSERT_TRUE(tf);
    EXPECT_EQ(tf->name(), "txtName");
    EXPECT_EQ(tf->x(), 10);
    EXPECT_EQ(tf->boxWidth(), 150);
    // The definition says html, so the tags are read: "42" in bold, with size and alignment taken
    // from the definition.
    EXPECT_EQ(tf->text(), "42");
    EXPECT_EQ(tf->getTextFormat().bold, true);
    EXPECT_EQ(tf->getTextFormat().size, 16);
    EXPECT_EQ(tf->getTextFormat().align, rt::TextAlign::CENTER);
    EXPECT_TRUE(tf->isInput());
    EXPECT_EQ(tf->maxChars(), 12);
    EXPECT_EQ(tf->restrict(), "0-9");
}

TEST(TextFieldTest, DrawsItsTextInItsColourInsideItsBox) {
    auto stage = rt::Stage::create(100, 40);
    stage->setColor(0xFFFFFF);
    auto tf = field(100, 40);
    tf->setDefaultTextFormat({.size = 20, .color = 0xFF0000});
    tf->setText("MMMM");
    tf->setBorder(true);
    stage->addChild(tf);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 40);
    rt::Renderer r;
    r.renderStage(*stage, s);
    // Cairo wants a flush before the pixels of a surface are read directly.
    cairo_surface_flush(s);
    int red = 0, black = 0;
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Rows are found through the stride, as Cairo may pad them. ARGB32 pixels are native 32-bit
    // values with alpha on top, which the mask cuts off.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            auto px = *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4);
            // Only pure red and pure black count; edge pixels blended with the white ground are
            // neither. The text cannot add to the black, as red over white keeps the red channel
            // full.
            red += (px & 0xFFFFFF) == 0xFF0000;
            black += (px & 0xFFFFFF) == 0;
        }
    }
    cairo_surface_destroy(s);
    EXPECT_GT(red, 50);
    // More than the top and bottom edges together, so the side edges must be drawn too.
    EXPECT_GT(black, 2 * 100);  // the border
}

TEST(TextFieldTest, SizeSetThroughADisplayObjectChangesTheBoxNotTheScale) {
    auto tf = field(100, 20);
    tf->setText("Player 1");
    // Called through the base class on purpose: code that knows only DisplayObject must resize the
    // box as well, and not stretch the glyphs.
    rt::DisplayObject& o = *tf;
    o.setWidth(160);
    o.setHeight(48);
    EXPECT_DOUBLE_EQ(tf->boxWidth(), 160);
    EXPECT_DOUBLE_EQ(tf->boxHeight(), 48);
    EXPECT_DOUBLE_EQ(tf->scaleX(), 1);
    EXPECT_DOUBLE_EQ(tf->scaleY(), 1);
    EXPECT_DOUBLE_EQ(o.width(), 160);
    // A scaled field keeps its scale: the box takes the size in the parent's space.
    tf->setScale(2);
    // 100 in the parent's space at scale 2 is a box of 50.
    o.setWidth(100);
    EXPECT_DOUBLE_EQ(tf->boxWidth(), 50);
    EXPECT_DOUBLE_EQ(tf->scaleX(), 2);
    EXPECT_DOUBLE_EQ(o.width(), 100);
}

// One typing case: the restrict pattern, the length limit with 0 for none, what is typed and what
// ends up in the field.
struct EditCase {
    const char* restrict;
    int maxChars;
    const char* typed;
    const char* shown;
};

TEST_F(InputFieldTest, TypingHonoursMaxCharsAndRestrict) {
    // Characters outside the pattern are dropped before the limit counts: "ab1cd" with "a-z" and 3
    // gives "abc". A pattern of capitals turns small letters into capitals, and a leading "^"
    // excludes what follows it.
    const EditCase cases[] = {
        {"", 0, "hello world", "hello world"}, {"", 5, "hello world", "hello"},
        {"0-9", 0, "a1b2c3", "123"},           {"A-Z", 0, "abc", "ABC"},
        {"^ ", 0, "no spaces", "nospaces"},    {"a-z", 3, "ab1cd", "abc"},
        {"", 0, "line\nbreak", "linebreak"},  // a single-line field drops line breaks
        {"", 0, "tab\there", "tabhere"},       {"", 0, "é€😀", "é€😀"},
    };
    for (const EditCase& c : cases) {
        tf->setText("");
        tf->setRestrict(c.restrict);
        tf->setMaxChars(c.maxChars);
        type(c.typed);
        EXPECT_EQ(tf->text(), c.shown) << "restrict '" << c.restrict << "' max " << c.maxChars;
        // The caret counts characters like length() does, so it ends up at the end even after text
        // of several bytes per character.
        EXPECT_EQ(tf->caretIndex(), tf->length());
    }
}

TEST_F(InputFieldTest, MaxCharsCountsTheSelectionAsFreed) {
    tf->setMaxChars(5);
    type("abcde");
    // Selecting "bc" frees two of the five places, so "XY" goes in and "Z" is cut off.
    tf->setSelection(1, 3);
    type("XYZ");
    EXPECT_EQ(tf->text(), "aXYde");
    int before = changes;
    type("Q");  // full: nothing changes and nothing is announced
    EXPECT_EQ(tf->text(), "aXYde");
    EXPECT_EQ(changes, before);
    tf->setText("far too long for five");  // code is not limited
    EXPECT_EQ(tf->length(), 21);
}

TEST_F(InputFieldTest, EditingKeys) {
    type("hello");
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(tf->text(), "hell");
    key(Keyboard::HOME);
    key(Keyboard::DELETE);
    EXPECT_EQ(tf->text(), "ell");
    key(Keyboard::RIGHT);
    type("X");
    EXPECT_EQ(tf->text(), "eXll");
    key(Keyboard::END);
    // Two shifted steps left from the end of "eXll" select the last two characters, 2 to 4, which
    // "!" then replaces.
    key(Keyboard::LEFT, true);
    key(Keyboard::LEFT, true);
    EXPECT_EQ(tf->selectionBeginIndex(), 2);
    EXPECT_EQ(tf->selectionEndIndex(), 4);
    type("!");
    EXPECT_EQ(tf->text(), "eX!");
    key(Keyboard::BACKSPACE);
    key(Keyboard::BACKSPACE);
    key(Keyboard::BACKSPACE);
    key(Keyboard::BACKSPACE);  // on an empty field: nothing
    EXPECT_EQ(tf->text(), "");
    // The edits are "hello", Backspace, Delete, "X", "!" and three Backspaces. Caret moves and the
    // Backspace on the empty field do not count.
    EXPECT_EQ(changes, 8);  // one per edit: "hello" came as one text event
    key(Keyboard::ENTER);   // single line: Enter types nothing
    EXPECT_EQ(tf->text(), "");
}

TEST_F(InputFieldTest, MultilineEnterAndVerticalArrows) {
    tf->setMultiline(true);
    tf->setHeight(80);
    type("ab");
    key(Keyboard::ENTER);
    type("cd");
    EXPECT_EQ(tf->text(), "ab\ncd");
    EXPECT_EQ(tf->numLines(), 2);
    // The caret stands after "cd", in column 2, and Up keeps that column: index 2, the end of
    // "ab". From index 0, Down goes to 3, the start of "cd".
    key(Keyboard::UP);
    EXPECT_EQ(tf->caretIndex(), 2);
    key(Keyboard::HOME);
    key(Keyboard::DOWN);
    EXPECT_EQ(tf->caretIndex(), 3);
}

TEST_F(InputFieldTest, CancelledTextInputIsNotInsertedAndCodeChangesAreSilent) {
    // TEXT_INPUT is sent before the text goes in, so preventDefault keeps "x" out and no change
    // event follows.
    tf->on<rt::TextEvent>(rt::TextEvent::TEXT_INPUT, [](rt::TextEvent& e) {
        if (e.text == "x") {
            e.preventDefault();
        }
    });
    type("a");
    type("x");
    type("b");
    EXPECT_EQ(tf->text(), "ab");
    EXPECT_EQ(changes, 2);
    tf->setText("by code");
    tf->appendText("!");
    tf->replaceText(0, 2, "BY");
    EXPECT_EQ(tf->text(), "BY code!");
    EXPECT_EQ(changes, 2);
}

TEST_F(InputFieldTest, DynamicFieldTakesNoTyping) {
    tf->setType(rt::TextFieldType::DYNAMIC);
    type("abc");
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(tf->text(), "");
    EXPECT_EQ(changes, 0);
}

TEST_F(InputFieldTest, CopyCutAndPasteThroughTheClipboard) {
    type("hello world");
    tf->setSelection(0, 5);
    key(Keyboard::letter('c'), false, true);
    EXPECT_EQ(rt::Clipboard::getText(), "hello");
    // The selection is still there after copying, so cut takes the same "hello" and leaves the
    // blank.
    key(Keyboard::letter('x'), false, true);
    EXPECT_EQ(tf->text(), " world");
    key(Keyboard::END);
    key(Keyboard::letter('v'), false, true);
    EXPECT_EQ(tf->text(), " worldhello");

    tf->setText("");
    tf->setRestrict("0-9");
    tf->setMaxChars(4);
    // Pasted text passes the same filters as typing: letters and the break are dropped, leaving
    // 12345678, and the limit of 4 keeps "1234".
    rt::Clipboard::setText("12ab34\n5678");
    key(Keyboard::letter('v'), false, true);
    EXPECT_EQ(tf->text(), "1234");
}

TEST_F(InputFieldTest, PasswordShowsStarsAndNeverLeavesTheField) {
    tf->setDisplayAsPassword(true);
    type("secret");
    EXPECT_EQ(tf->text(), "secret");
    auto plain = field(200, 22);
    plain->setText("******");
    // The layout measures the stars shown, while text() still returns what was typed.
    EXPECT_NEAR(tf->textWidth(), plain->textWidth(), 1e-9);
    rt::Clipboard::setText("before");
    tf->setSelection(0, 6);
    // Copy leaves the clipboard as it was, and cut also leaves the text alone, so nothing is
    // deleted that could not be pasted back.
    key(Keyboard::letter('c'), false, true);
    key(Keyboard::letter('x'), false, true);
    EXPECT_EQ(rt::Clipboard::getText(), "before");
    EXPECT_EQ(tf->text(), "secret");
}

TEST_F(InputFieldTest, CaretStaysInViewWhileTyping) {
    for (int i = 0; i < 40; ++i) {
        type("w");
    }
    EXPECT_GT(tf->scrollH(), 0);
    // With the caret at the end of an overlong line the view sits at its furthest scroll; Home
    // brings it back to 0.
    EXPECT_EQ(tf->scrollH(), tf->maxScrollH());
    key(Keyboard::HOME);
    EXPECT_EQ(tf->scrollH(), 0);
}

TEST_F(InputFieldTest, PressPlacesTheCaret) {
    type("Hello");
    // The focus is taken away first, so that it can only come back through the press.
    stage->setFocus(nullptr);
    // The point is x 15.17. The "e" runs from about 11.02 to 18.40 with its middle at 14.71, so
    // the press falls in its right half and the caret goes after it, to index 2.
    stage->pointerDown(2 + 30.42 * 2 / 5 + 1, 10);  // just past "He"'s middle is after "He"
    stage->pointerUp(2 + 30.42 * 2 / 5 + 1, 10);
    EXPECT_EQ(stage->focus(), tf);
    EXPECT_EQ(tf->caretIndex(), 2);
}

}  // namespace
