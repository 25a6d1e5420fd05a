/*
 * Exercises the Tools helpers: fitting and binding text, buttons, counters, formatting, bounds,
 * screenshots and picture loading. Expected values are mostly worked out by hand from known sizes,
 * while fitted text is compared with a separate search in expectedFit. The fixtures build on each
 * other: ToolsTextTest loads English and French texts, and ToolsButtonTest adds symbols, sounds
 * and a stage. Counters and picture loads are asynchronous, so a test has to drive the tweener,
 * the updater, the wall timers or the transport itself before it looks at the result.
 */
#include "utils/Tools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "support/LoopbackHttpServer.h"
#include "support/StalledHttpPeer.h"
#include "utils/Device.h"
#include "utils/DynProps.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/TimedRequest.h"
#include "utils/Updater.h"

namespace velto {
namespace {

TEST(ToolsTest, DecodeCapabilitiesNamesEachCodeBetweenDashedLines) {
    // The opening line is 38 dashes plus the 13 characters of " Capabilities", which makes it as
    // wide as the closing line of 51.
    const std::string dashes38(38, '-');
    const std::string dashes51(51, '-');
    // Known codes get their long name and t or f becomes Y or N. The unknown ZZ keeps its code and
    // value. Percent escapes are decoded, but the lone "%" at the end of PT has no digits after it
    // and stays.
    EXPECT_EQ(Tools::decodeCapabilities("A=t&SB=f&ZZ=1&OS=Linux%206.1&V=LNX%201%2C0&PT=100%"),
              dashes38 + " Capabilities\n" +
                  "hasAudio:Y\n"
                  "hasScreenBroadcast:N\n"
                  "ZZ:1\n"
                  "os:Linux 6.1\n"
                  "version:LNX 1,0\n"
                  "playerType:100%\n" +
                  dashes51);
    // Without text, the platform's own summary, in the same form.
    std::string own = Tools::decodeCapabilities();
    EXPECT_EQ(own.rfind(dashes38 + " Capabilities\n", 0), 0u);
    EXPECT_NE(own.find("\nhasAudio:"), std::string::npos);
    EXPECT_EQ(own.substr(own.size() - 51), dashes51);
}

std::string textsFile(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><datas><texts>\n" + body +
           "</texts></datas>\n";
}

// Makes a field with its default format set but no text, so callers put the text in afterwards and
// it takes that size. Wrapping turns on both multiline and word wrap.
std::shared_ptr<rt::TextField> field(double w, double h, double size, bool wrap = false) {
    auto tf = rt::TextField::create();
    tf->setWidth(w);
    tf->setHeight(h);
    tf->setMultiline(wrap);
    tf->setWordWrap(wrap);
    rt::TextFormat f;
    f.size = size;
    tf->setDefaultTextFormat(f);
    return tf;
}

// The largest size from `start` down at which a fresh field shows the text without overflow:
// the fitting rules computed apart from the code under test.
double expectedFit(double w, double h, double start, bool wrap, const std::string& text) {
    // Sizes go down in whole points and 3 is returned without being measured, because it is the
    // floor whether the text fits or not. A start of 12 tries 12 down to 4.
    for (double s = start; s > 3; --s) {
        auto tf = field(w, h, s, wrap);
        tf->setText(text);
        // Any one of three signs means overflow: a line wider than the field less 5 (115 for a
        // width of 120), text as high as the field or higher, or lines below the last visible one.
        bool over = tf->textWidth() > w - 5 || tf->textHeight() >= h ||
                    tf->bottomScrollV() < tf->numLines();
        if (!over) {
            return s;
        }
    }
    return 3;
}

class ToolsTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Tools::reset();
        Texts::resetForTests();
        Texts::setLang("en");
        // Each text carries both languages, so a test can switch with setLang alone and needs no
        // second file. The markup in COLOR is escaped because a raw "<" is not allowed in an XML
        // attribute.
        Texts::processFile("t.xml", textsFile(R"(<text id="SHORT" en="Play" fr="Jouer"/>
<text id="LONG" en="A rather long sentence that cannot fit" fr="Une phrase assez longue qui ne tient pas"/>
<text id="ACC" en="Été élevé" fr="Été"/>
<text id="COLOR" en="&lt;font color=&quot;#ff0000&quot;&gt;red&lt;/font&gt; text" fr="texte &lt;font color=&quot;#ff0000&quot;&gt;rouge&lt;/font&gt;"/>
<text id="HELLO" en="Hello $0" fr="Bonjour $0"/>
)"));
    }
    void TearDown() override {
        Tools::reset();
        Texts::resetForTests();
        // The device type is a global that one test sets to mobile; without this line the tests
        // after it would run as mobile too.
        Device::type = Device::TYPE_DESKTOP;
    }
};

TEST_F(ToolsTextTest, OverflowingTextEndsAtTheLargestSizeThatFits) {
    struct Case {
        double w, h, size;
        bool wrap;
        const char* text;
    } cases[] = {
        {120, 24, 14, false, "A rather long sentence that cannot fit"},
        {200, 30, 20, false, "Twenty characters!!"},
        {100, 40, 16, true, "Two lines of wrapped words here and more"},
        {60, 20, 12, false, "Play"},  // fits as drawn
    };
    for (const auto& c : cases) {
        auto tf = field(c.w, c.h, c.size, c.wrap);
        tf->setText(c.text);
        Tools::autoSizeText(tf);
        double want = expectedFit(c.w, c.h, c.size, c.wrap, c.text);
        // The size is read from the characters as well as from the default format, so text set
        // later keeps the fitted size. The fallback of -1 turns a missing size into a failure.
        EXPECT_EQ(tf->getTextFormat().size.value_or(-1), want) << c.text;
        EXPECT_EQ(tf->defaultTextFormat().size.value_or(-1), want) << c.text;
    }
}

TEST_F(ToolsTextTest, NoFieldGoesBelowThreePointsAndMixedSizesAreLeftAlone) {
    auto tiny = field(10, 8, 12);
    tiny->setText("An impossible text for so small a field");
    Tools::autoSizeText(tiny);
    EXPECT_EQ(tiny->getTextFormat().size.value_or(-1), 3);

    auto mixed = field(40, 20, 12);
    mixed->setHtmlText("<font size=\"20\">big</font> and small text far too long");
    Tools::autoSizeText(mixed);
    // With characters of different sizes the format of the whole text has no single size, so there
    // is nothing to shrink from. The first letter keeping its 20 shows that the field was not
    // touched.
    EXPECT_FALSE(mixed->getTextFormat().size.has_value());
    EXPECT_EQ(mixed->getTextFormat(0, 1).size.value_or(-1), 20);
}

TEST_F(ToolsTextTest, RefittingStartsFromTheEditorSizeAndPlace) {
    auto tf = field(120, 24, 14);
    tf->setY(50);
    // The long text first shrinks the field below 14. The short one must then come back to 14,
    // which works only if the original size is remembered and not read back from the shrunken
    // field.
    Tools::setText(tf, "LONG", false, true);
    EXPECT_LT(tf->getTextFormat().size.value_or(99), 14);
    Tools::setText(tf, "SHORT", false, true);
    EXPECT_EQ(tf->getTextFormat().size.value_or(-1), 14);
    // The place is worked out from the original y of 50 and the height of 24. A text 16 high would
    // give 50 + (24 - 16 - 4) / 2 = 52.
    double centred = 50 + (24 - tf->textHeight() - 4) / 2;
    EXPECT_DOUBLE_EQ(tf->y(), centred);
    // Centring twice more must not move the field; an offset added to the current y would drift
    // with each call.
    Tools::verticalCenterText(tf);
    Tools::verticalCenterText(tf);
    EXPECT_DOUBLE_EQ(tf->y(), centred);
}

TEST_F(ToolsTextTest, WordCutShrinksOnlyAWordBrokenAcrossLines) {
    // A line break between two words is no reason to shrink when only cut words count.
    auto broken = field(90, 60, 14, true);
    broken->setText("one two");
    Tools::autoSizeText(broken, true);
    EXPECT_EQ(broken->getTextFormat().size.value_or(-1), 14);

    auto word = field(90, 60, 14, true);
    word->setText("Extraordinarily");
    Tools::autoSizeText(word, true);
    double size = word->getTextFormat().size.value_or(-1);
    EXPECT_LT(size, 14);
    // The text is a single word, so a second line can only mean that the word was cut. One line is
    // therefore the goal, unless the floor of 3 is reached first.
    EXPECT_TRUE(size == 3 || word->numLines() == 1) << size;
    // One point more would cut the word again.
    if (size > 3) {
        auto bigger = field(90, 60, size + 1, true);
        bigger->setText("Extraordinarily");
        EXPECT_GT(bigger->numLines(), 1);
    }
}

TEST_F(ToolsTextTest, BindingsFollowALanguageChange) {
    auto plain = field(300, 30, 14);
    auto html = field(300, 30, 14);
    auto both = field(300, 30, 14);
    Tools::setText(plain, "HELLO", false, false, rt::Array{rt::Value("Ann")});
    Tools::setHtmlText(html, "COLOR");
    // The second call replaces the first binding, so after the language change this field shows
    // the HELLO text and not the one for SHORT.
    Tools::setText(both, "SHORT");
    Tools::setHtmlText(both, "HELLO", false, false, "Bob");
    EXPECT_EQ(plain->text(), "Hello Ann");
    {
        // This field is destroyed while its binding has been registered, and the later refresh
        // must pass over it.
        auto gone = field(10, 10, 10);
        Tools::setText(gone, "SHORT");
    }
    Texts::setLang("fr");
    Tools::applyAllTexts();
    EXPECT_EQ(plain->text(), "Bonjour Ann");
    EXPECT_EQ(html->text(), "texte rouge");
    // "texte " is six characters long, so position 6 is the first letter of the coloured word.
    EXPECT_EQ(html->getTextFormat(6, 7).color.value_or(0), 0xff0000u);
    EXPECT_NE(Tools::htmlBinding(html), nullptr);
    EXPECT_EQ(Tools::textBinding(html), nullptr);
    EXPECT_EQ(both->text(), "Bonjour Bob");
}

TEST_F(ToolsTextTest, EmptyIdsAndAccents) {
    auto tf = field(300, 30, 14);
    tf->setText("old");
    // An empty id means different things to the two setters: the HTML one leaves the field alone
    // and binds nothing, while the plain one clears the text and still binds.
    Tools::setHtmlText(tf, "");
    EXPECT_EQ(tf->text(), "old");
    EXPECT_EQ(Tools::htmlBinding(tf), nullptr);
    Tools::setText(tf, "");
    EXPECT_EQ(tf->text(), "");
    ASSERT_NE(Tools::textBinding(tf), nullptr);
    Tools::setText(tf, std::nullopt);
    EXPECT_NE(Tools::textBinding(tf), nullptr);
    // The third argument asks for the accents to be removed from the looked-up text.
    Tools::setText(tf, "ACC", true);
    EXPECT_EQ(tf->text(), "Ete eleve");
}

TEST(ToolsTest, AccentTables) {
    // The table is a fixed list and not a general rule: ù, á, í, ó, ú and ç come through
    // unchanged. The ç is replaced only by noSpecialChars.
    EXPECT_EQ(Tools::noAccent("éèêë àâäã îï ôöõ ûü ñ ÉÀÎÔÛÑ ùáíóú ç"),
              "eeee aaaa ii ooo uu n EAIOUN ùáíóú ç");
    EXPECT_EQ(Tools::noSpecialChars("Ça ç é"), "Ca c e");
    EXPECT_EQ(Tools::noSpecialChars(""), "");
}

std::string labelText(const std::shared_ptr<rt::MovieClip>& b) {
    auto tf = std::dynamic_pointer_cast<rt::TextField>(b->getChildByName("__label"));
    return tf ? tf->text() : std::string("<none>");
}

class ToolsButtonTest : public ToolsTextTest {
  protected:
    void SetUp() override {
        ToolsTextTest::SetUp();
        rt::TextField::installSymbolFactory();
        auto problems = rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        // Play counts are kept in a shared manager, so they are cleared here to let each test
        // count from zero.
        rt::SoundManager::resetShared();
        stage_ = rt::Stage::create();
    }
    // Every button starts at (100, 100), so a pointer at (110, 110) hits it and one at (500, 400)
    // is off it.
    std::shared_ptr<rt::MovieClip> button(const char* symbol = "mcUiButton") {
        auto b = rt::SymbolLibrary::shared().createClip(symbol);
        b->setPosition(100, 100);
        stage_->addChild(b);
        return b;
    }
    int sounds(const char* name) { return rt::SoundManager::shared().playCount(name); }
    std::shared_ptr<rt::Stage> stage_;
};

TEST_F(ToolsButtonTest, SymbolsKeepTheirContracts) {
    auto& lib = rt::SymbolLibrary::shared();
    // The check returns a list of problems, so an empty list means that the named children and
    // frame labels are all there. A dotted name such as "icon.tf" is a child inside a child.
    EXPECT_TRUE(lib.checkContract("mcUiButton", {"__label"}, {"OVER", "OUT", "DOWN"}).empty());
    EXPECT_TRUE(lib.checkContract("mcActionButton", {"bg", "__label"}).empty());
    EXPECT_TRUE(
        lib.checkContract("mcTextBox", {"txtText", "scrollBarBG", "scrollBarCursor"}).empty());
    EXPECT_TRUE(lib.checkContract("mcVKey", {"bg", "icon", "icon.tf"}).empty());
    EXPECT_TRUE(lib.checkContract("mcVBoard", {}).empty());
}

TEST_F(ToolsButtonTest, DesktopButtonFollowsThePointer) {
    auto b = button();
    Tools::setAsButton(b, "SHORT");
    // If the second call added its handlers to the first ones, the single move onto the button
    // below would count two "over" sounds.
    Tools::setAsButton(b, "SHORT");  // once more: still one set of handlers
    EXPECT_TRUE(b->buttonMode());
    EXPECT_EQ(b->getChildByName("__label") ? labelText(b) : "", "Play");
    stage_->pointerMove(110, 110);
    EXPECT_EQ(b->currentLabel(), "OVER");
    EXPECT_EQ(sounds("over"), 1);
    stage_->pointerDown(110, 110);
    EXPECT_EQ(b->currentLabel(), "DOWN");
    EXPECT_EQ(sounds("select"), 1);
    stage_->pointerUp(110, 110);
    EXPECT_EQ(b->currentLabel(), "OVER");
    // Going back to OVER after a release is silent; the sound belongs to the pointer entering, as
    // the second entry shows.
    EXPECT_EQ(sounds("over"), 1);
    stage_->pointerMove(500, 400);
    EXPECT_EQ(b->currentLabel(), "OUT");
    stage_->pointerMove(110, 110);
    EXPECT_EQ(sounds("over"), 2);

    // The clip keeps its last frame, OVER, through the move and the press that follow, and
    // "select" stays at 1, so the handlers are really gone.
    Tools::notAButton(b);
    EXPECT_FALSE(b->buttonMode());
    stage_->pointerMove(500, 400);
    stage_->pointerDown(110, 110);
    EXPECT_EQ(b->currentLabel(), "OVER");
    EXPECT_EQ(sounds("select"), 1);
}

TEST_F(ToolsButtonTest, MobileButtonWithoutDownOrOutFrames) {
    // The type is set before the button is made, so that setAsButton already sees a mobile device.
    Device::type = Device::TYPE_MOBILE;
    auto b = button("mcUiButtonNoDown");
    Tools::setAsButton(b, "SHORT");
    stage_->pointerDown(110, 110);
    EXPECT_EQ(sounds("select"), 0);
    EXPECT_EQ(b->currentLabel(), "OUT");

    auto full = button();
    // Moved away from the first button, which lies where button() puts every clip, so that the
    // press reaches this one alone.
    full->setPosition(300, 300);
    Tools::setAsButton(full);
    stage_->pointerDown(310, 310);
    EXPECT_EQ(full->currentLabel(), "DOWN");
    EXPECT_EQ(sounds("over"), 0);
    stage_->pointerUp(310, 310);
    // On mobile a release goes to OUT and not to OVER, as no pointer is left hovering.
    EXPECT_EQ(full->currentLabel(), "OUT");
}

TEST_F(ToolsButtonTest, LookedUpLabelsAreShownAsTheyStand) {
    auto b = button();
    Tools::setAsButton(b, "SHORT");
    // A four-choice answer from the server, with what would otherwise be markup.
    Tools::setButtonLabel(b, "<b>Tom & Jerry</b> $0");
    EXPECT_EQ(labelText(b), "<b>Tom & Jerry</b> $0");
    stage_->pointerMove(110, 110);
    EXPECT_EQ(labelText(b), "<b>Tom & Jerry</b> $0");
    Texts::setLang("fr");
    Tools::applyAllTexts();
    EXPECT_EQ(labelText(b), "<b>Tom & Jerry</b> $0");
}

TEST_F(ToolsButtonTest, ButtonLabelsFollowALanguageChange) {
    auto b = button();
    Tools::setAsButton(b, "SHORT");
    Texts::setLang("fr");
    Tools::applyAllTexts();
    EXPECT_EQ(labelText(b), "Jouer");
}

TEST_F(ToolsButtonTest, RegistriesForgetDestroyedObjects) {
    std::weak_ptr<rt::MovieClip> weak;
    {
        auto b = rt::SymbolLibrary::shared().createClip("mcUiButton");
        Tools::setAsButton(b, "SHORT");
        DynProps::set(b, "k", rt::Value(1));
        weak = b;
    }
    // The clip goes away with its last owner, which shows that neither the button registry nor the
    // property bags keep it alive.
    EXPECT_TRUE(weak.expired());
    // A new clip may be given the address just freed, so records found by address alone could pass
    // from the dead clip to this one.
    auto other = rt::SymbolLibrary::shared().createClip("mcUiButton");
    EXPECT_EQ(Tools::buttonRecord(other), nullptr);
    EXPECT_TRUE(DynProps::get(other, "k").isNull());
    Tools::applyAllTexts();  // the dead label field is skipped
}

TEST_F(ToolsTextTest, CountersCountToTheirTargetsIndependently) {
    rt::ScopedManualClock clock;
    rt::Tweener::reset();
    // This first update gives the tweener its starting time before any counter is created.
    rt::Tweener::update(clock.now());
    auto a = field(100, 20, 12);
    auto b = field(100, 20, 12);
    a->setText("12");
    // Text that is not a number counts as 0, so this counter passes through 1, 2 and 3, while the
    // other starts from its 12 and reports 13 first.
    b->setText("not a number");
    std::vector<double> seenA, seenB;
    Tools::tweenCounter(a, 15, 500, &rt::Easing::linear, [&](double v) { seenA.push_back(v); });
    Tools::tweenCounter(b, 3, 500, &rt::Easing::linear, [&](double v) { seenB.push_back(v); });
    // 40 steps of 16 ms make 640 ms, which is past the 500 ms of both counters.
    for (int i = 0; i < 40; ++i) {
        clock.advance(16);
        rt::Tweener::update(clock.now());
    }
    EXPECT_EQ(a->text(), "15");
    EXPECT_EQ(b->text(), "3");
    ASSERT_FALSE(seenA.empty());
    EXPECT_EQ(seenA.back(), 15);
    EXPECT_EQ(seenA.front(), 13);
    for (std::size_t i = 1; i < seenA.size(); ++i) {
        // Many more frames than whole numbers go by, so the callback may run only when the number
        // shown changes.
        EXPECT_NE(seenA[i], seenA[i - 1]);
    }
    EXPECT_EQ(seenB, (std::vector<double>{1, 2, 3}));
}

TEST(ToolsTest, FormattingTables) {
    struct V {
        const char* text;
        double want;
    } versions[] = {
        {"1.3.300", 1003300}, {"2", 2000000}, {"1.3.300BETA", 1003300}, {"", 0}, {"1..2", 1000002}};
    // The parts weigh 1000000, 1000 and 1, so "1.3.300" is 1000000 + 3000 + 300. Absent or empty
    // parts count as 0 and letters after the digits are dropped, but a part without a leading
    // digit makes the whole result NaN.
    for (auto& v : versions) {
        EXPECT_EQ(Tools::getVersionNum(v.text), v.want) << v.text;
    }
    EXPECT_TRUE(std::isnan(Tools::getVersionNum("1.x.2")));

    EXPECT_EQ(Tools::fillText("5", 2, "0"), "05");
    EXPECT_EQ(Tools::fillText("123", 2, "0"), "123");
    EXPECT_EQ(Tools::fillText("", 2, "0"), "");
    // The filler is added once for each missing character, however long it is: 3 - 1 = 2 copies of
    // "xy" give five characters. An empty text is not filled at all.
    EXPECT_EQ(Tools::fillText("a", 3, "xy", false), "axyxy");

    EXPECT_EQ(Tools::trim("$  \"hello\";"), "hello");
    EXPECT_EQ(Tools::trim("  x  "), "x");
    // Text with a line break inside comes back whole, even with its closing semicolon.
    EXPECT_EQ(Tools::trim("a\nb;"), "a\nb;");

    // 3725 is 1 x 3600 + 2 x 60 + 5. Fractions of a second are cut off, not rounded, and the hours
    // grow to three digits instead of wrapping at 100.
    auto c = Tools::computeCountdown(3725);
    EXPECT_EQ(c.sH + c.sM + c.sS, "010205");
    c = Tools::computeCountdown(59.9);
    EXPECT_EQ(c.m, 0);
    EXPECT_EQ(c.s, 59);
    c = Tools::computeCountdown(0);
    EXPECT_EQ(c.sH + c.sM + c.sS, "000000");
    EXPECT_EQ(Tools::computeCountdown(360000).sH, "100");

    // The "&" of the entities put in for the other characters must not be escaped a second time.
    // Empty text gives no value rather than an empty string.
    EXPECT_EQ(Tools::replaceSpecialXmlChars("<a href=\"x\">&'"),
              "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
    EXPECT_FALSE(Tools::replaceSpecialXmlChars("").has_value());
    EXPECT_EQ(Tools::base64Decode("w6l0w6k="), "été");
    EXPECT_EQ(Tools::base64Decode(""), "");
    auto rgb = Tools::getRGB(0x123456);
    // Putting the parts back together with their own weights would show two swapped channels,
    // since the three bytes differ.
    EXPECT_EQ(rgb.r * 65536 + rgb.g * 256 + rgb.b, 0x123456);
    EXPECT_TRUE(Tools::cloneObject(rt::Value()).isNull());
}

TEST_F(ToolsTextTest, PrettyDurations) {
    Texts::processFile("d.xml", textsFile(R"(<text id="DURATION_SECONDS" en="$0 s"/>
<text id="DURATION_MINUTES" en="$0 min"/><text id="DURATION_HOURS" en="$0 h"/>
<text id="DURATION_DAYS" en="$0 d"/>)"));
    // Each limit still belongs to the smaller unit, and beyond it the amount is rounded up: 60
    // stays in seconds, 61 / 60 becomes 2 minutes and 3601 / 3600 becomes 2 hours.
    EXPECT_EQ(Tools::getPrettyDuration(60), "60 s");
    EXPECT_EQ(Tools::getPrettyDuration(61), "2 min");
    EXPECT_EQ(Tools::getPrettyDuration(3601), "2 h");
    EXPECT_EQ(Tools::getPrettyDuration(86400 * 3), "3 d");
}

TEST(ToolsTest, ScaleAndCenterNeverEnlargesNorDividesByZero) {
    auto s = rt::Shape::create();
    s->graphics().beginFill(0);
    s->graphics().drawRect(0, 0, 40, 20);
    // The 40 x 20 shape would have room to grow 2.5 times but stays at 1, and is moved back by
    // half its size.
    Tools::scaleAndCenter(s.get(), 100, 100);
    EXPECT_EQ(s->scaleX(), 1);
    EXPECT_EQ(s->x(), -20);
    EXPECT_EQ(s->y(), -10);
    // The tighter side decides: 20 / 40 = 0.5 against 100 / 20 = 5. The offset uses the scaled
    // width, 20 / 2.
    Tools::scaleAndCenter(s.get(), 20, 100);
    EXPECT_DOUBLE_EQ(s->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(s->x(), -10);
    auto empty = rt::Shape::create();
    // An empty shape in an empty box would give 0 / 0; the scale has to stay 1 and the place a
    // real number.
    Tools::scaleAndCenter(empty.get(), 0, 0);
    EXPECT_EQ(empty->scaleX(), 1);
    EXPECT_FALSE(std::isnan(empty->x()));
}

TEST(ToolsTest, LoadBitmapRefusesPathsOutsideTheDataFolder) {
    rt::ScopedManualClock clock;
    bool called = false;
    for (const char* url : {"/etc/passwd", "../secret.png", "file:///etc/passwd", "ftp://x/y"}) {
        auto loader = Tools::loadBitmap(url, 10, 10, [&](auto&) { called = true; });
        // Loading is put off to the updater's timer, so without this step the checks would pass
        // before a load had even been tried.
        clock.advance(10);
        Updater::timer().update();
        EXPECT_EQ(loader->numChildren(), 0) << url;
    }
    EXPECT_FALSE(called);
}

// A sprite at (100, 50) holding a red 40 x 30 box at (10, 20), an empty sprite and a blue
// 20 x 10 box at (60, 0): 70 x 50 of content from (10, 0).
struct Scene {
    std::shared_ptr<rt::Sprite> parent = rt::Sprite::create();
    std::shared_ptr<rt::Sprite> object = rt::Sprite::create();
    Scene() {
        // If this empty sprite were joined as a point at the origin, the left edge of the content
        // would move from 10 to 0.
        object->addChild(rt::Sprite::create());
        object->addChild(box(10, 20, 40, 30, 0xff0000));
        object->addChild(box(60, 0, 20, 10, 0x0000ff));
        object->setPosition(100, 50);
        parent->addChild(object);
    }
    static std::shared_ptr<rt::Shape> box(double x, double y, double w, double h,
                                          std::uint32_t rgb) {
        auto s = rt::Shape::create();
        s->graphics().beginFill(rgb);
        // The box is drawn at its own origin and then moved, so its own bounds start at (0, 0) and
        // only the parent's space shows x and y.
        s->graphics().drawRect(0, 0, w, h);
        s->setPosition(x, y);
        return s;
    }
};

TEST(ToolsTest, NestedBoundsJoinTheNonEmptyChildren) {
    Scene scene;
    rt::Rect b = Tools::getNestedBounds(*scene.object, scene.parent.get());
    // The content at (10, 0) is moved by the object's place, (100, 50), when measured in the
    // parent's space.
    EXPECT_EQ(b, (rt::Rect{110, 50, 70, 50}));
    EXPECT_EQ(Tools::getNestedBounds(*scene.object, scene.object.get()), (rt::Rect{10, 0, 70, 50}));
    // The container's own drawing and flat children don't count.
    scene.object->graphics().beginFill(0);
    scene.object->graphics().drawRect(-100, -100, 400, 400);
    scene.object->addChild(Scene::box(-50, 0, 0, 300, 0));
    EXPECT_EQ(Tools::getNestedBounds(*scene.object, scene.object.get()), (rt::Rect{10, 0, 70, 50}));
    // Nested containers are walked down.
    auto outer = rt::Sprite::create();
    outer->addChild(scene.object);
    outer->addChild(Scene::box(0, 0, 5, 5, 0));
    // The inner content spans 110 to 180 and 50 to 100 in the outer sprite. Joined with the small
    // box at the origin, this gives 180 x 100.
    EXPECT_EQ(Tools::getNestedBounds(*outer, outer.get()), (rt::Rect{0, 0, 180, 100}));
    // An object without children gives its own bounds.
    auto lone = Scene::box(3, 4, 5, 6, 0);
    EXPECT_EQ(Tools::getNestedBounds(*lone, lone.get()), (rt::Rect{0, 0, 5, 6}));
}

TEST(ToolsTest, ScreenShotCoversTheNestedBoundsAtTheObjectsOwnSize) {
    Scene scene;
    EXPECT_EQ(Tools::takeScreenShot(nullptr), nullptr);

    auto shot = Tools::takeScreenShot(scene.object);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 70);
    EXPECT_EQ(shot->height(), 50);
    EXPECT_TRUE(shot->transparent());
    // Pixel (0, 0) of the picture is (10, 0) of the object, so (5, 35) reads the object at (15,
    // 35), inside the red box.
    EXPECT_EQ(shot->getPixel32(5, 35), 0xffff0000u);   // red
    EXPECT_EQ(shot->getPixel32(55, 5), 0xff0000ffu);   // blue
    EXPECT_EQ(shot->getPixel32(60, 40), 0x00000000u);  // nothing there

    // With a background colour the picture is opaque, and a factor of 2 doubles both sides. The
    // two pixels read below are the earlier blue and empty ones with their coordinates doubled.
    auto onColour = Tools::takeScreenShot(scene.object, std::nullopt, 0x336699, 2);
    EXPECT_EQ(onColour->width(), 140);
    EXPECT_EQ(onColour->height(), 100);
    EXPECT_FALSE(onColour->transparent());
    EXPECT_EQ(onColour->getPixel32(120, 80), 0xff336699u);
    EXPECT_EQ(onColour->getPixel32(110, 10), 0xff0000ffu);

    // A given rectangle of the parent's space, cut to whole pixels.
    auto part = Tools::takeScreenShot(scene.object, rt::Rect{150, 50, 30.7, 10.2});
    EXPECT_EQ(part->width(), 30);
    EXPECT_EQ(part->height(), 10);
    EXPECT_EQ(part->getPixel32(0, 0), 0x00000000u);
    EXPECT_EQ(part->getPixel32(15, 5), 0xff0000ffu);

    // The object's own scale sizes the picture but is not drawn.
    scene.object->setScale(2);
    auto scaled = Tools::takeScreenShot(scene.object);
    // The size comes from the parent's space, where the doubled content is 140 wide.
    EXPECT_EQ(scaled->width(), 140);
    EXPECT_EQ(scaled->getPixel32(75, 5), 0x00000000u);
    // Without parent, its own space.
    scene.parent->removeChild(scene.object.get());
    scene.object->setScale(1);
    auto alone = Tools::takeScreenShot(scene.object);
    EXPECT_EQ(alone->width(), 70);
}

TEST(ToolsTest, LoadBitmapFitsAPictureOfTheDataFolder) {
    rt::ScopedManualClock clock;
    auto dir =
        std::filesystem::temp_directory_path() / ("velto-tools-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "pictures");
    auto picture = rt::BitmapData::create(80, 40, false, 0xff20a040);
    ASSERT_TRUE(picture->writePng((dir / "pictures" / "cover.png").string()));
    Tools::setDataFolder(dir.string());

    std::shared_ptr<rt::Bitmap> received;
    auto loader = Tools::loadBitmap("pictures/cover.png", 40, 100,
                                    [&](const std::shared_ptr<rt::Bitmap>& b) { received = b; });
    // Until the load ends, the loader carries its limits and its address in a property bag. The
    // bag is dropped at the end, whether the picture came or not.
    EXPECT_DOUBLE_EQ(DynProps::get(loader, "maxWidth").toNumber(), 40);
    EXPECT_EQ(DynProps::get(loader, "url").toString(), "pictures/cover.png");
    EXPECT_EQ(loader->numChildren(), 0);
    clock.advance(10);
    Updater::timer().update();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(loader->numChildren(), 1);
    EXPECT_EQ(received->bitmapData()->getPixel32(10, 10), 0xff20a040u);
    EXPECT_TRUE(received->smoothing());
    // Fitted into 40 x 100 and centred on the origin.
    EXPECT_DOUBLE_EQ(loader->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(loader->x(), -20);
    EXPECT_DOUBLE_EQ(loader->y(), -10);
    EXPECT_FALSE(DynProps::hasBag(loader));

    // A missing file: an empty loader, no call.
    received.reset();
    auto missing = Tools::loadBitmap("pictures/none.png", 40, 40,
                                     [&](const std::shared_ptr<rt::Bitmap>& b) { received = b; });
    clock.advance(10);
    Updater::timer().update();
    EXPECT_EQ(missing->numChildren(), 0);
    EXPECT_EQ(received, nullptr);
    EXPECT_FALSE(DynProps::hasBag(missing));
    Tools::reset();
    std::filesystem::remove_all(dir);
}

TEST(ToolsTest, LoadBitmapFetchesAPictureOverHttp) {
    auto picture = rt::BitmapData::create(30, 60, false, 0xff102030);
    auto file = std::filesystem::temp_directory_path() /
                ("velto-tools-http-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(picture->writePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    // The file serves only to get the encoded bytes. They are declared ahead of the server, whose
    // handler refers to them, and so outlive it.
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);

    testsupport::LoopbackHttpServer server;
    server.server.Get("/cover.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png, "image/png");
    });
    server.server.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
        // The reply succeeds and claims to be a PNG, so only decoding can find out that it is not
        // one.
        res.set_content("not a picture", "image/png");
    });
    server.start();
    rt::CurlTransport transport;
    rt::HttpTransport::install(&transport);

    std::shared_ptr<rt::Bitmap> received;
    int calls = 0;
    auto loader = Tools::loadBitmap(server.url("/cover.png"), 100, 30,
                                    [&](const std::shared_ptr<rt::Bitmap>& b) {
                                        received = b;
                                        ++calls;
                                    });
    auto broken = Tools::loadBitmap(server.url("/broken.png"), 100, 30,
                                    [&](const std::shared_ptr<rt::Bitmap>&) { ++calls; });
    // Pumps until both replies are in; the deadline only guards against a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (transport.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
        transport.pump(50);
    }
    // Uninstalled before the first ASSERT, which may leave the test at once and would otherwise
    // leave a pointer to a destroyed transport.
    rt::HttpTransport::install(nullptr);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received->bitmapData()->width(), 30);
    EXPECT_EQ(received->bitmapData()->getPixel32(5, 5), 0xff102030u);
    // 30 / 60 = 0.5 is smaller than 100 / 30, so the height becomes 30 and the offset -15.
    EXPECT_DOUBLE_EQ(loader->scaleY(), 0.5);
    EXPECT_DOUBLE_EQ(loader->y(), -15);
    EXPECT_EQ(broken->numChildren(), 0);
    EXPECT_FALSE(DynProps::hasBag(loader));
    EXPECT_FALSE(DynProps::hasBag(broken));
}

TEST(ToolsTest, LoadBitmapFromAStalledServerEndsByItsTimeOut) {
    rt::ScopedManualClock clock;
    rt::WallTimers::reset();
    testsupport::StalledHttpPeer peer;
    ASSERT_NE(peer.port(), 0);
    rt::CurlTransport transport;
    rt::HttpTransport::install(&transport);
    int calls = 0;
    auto loader = Tools::loadBitmap(peer.url("/cover.png"), 100, 30,
                                    [&](const std::shared_ptr<rt::Bitmap>&) { ++calls; });
    for (int i = 0; i < 5; ++i) {
        transport.pump(0);
    }
    // One millisecond before the limit the request is still open and the bag still there; the next
    // millisecond ends both.
    clock.advance(TimedRequest::DOWNLOAD_TIMEOUT_MS - 1);
    rt::WallTimers::run();
    EXPECT_TRUE(DynProps::hasBag(loader));
    EXPECT_EQ(transport.pending(), 1u);
    clock.advance(1);
    rt::WallTimers::run();
    // This last pump lets the transport clear the request that was given up, so that the pending
    // count falls to 0.
    transport.pump(0);
    EXPECT_EQ(transport.pending(), 0u);
    EXPECT_FALSE(DynProps::hasBag(loader));
    EXPECT_EQ(loader->numChildren(), 0);
    // A load that times out ends without calling back, just as one with a missing file does.
    EXPECT_EQ(calls, 0);
    rt::HttpTransport::install(nullptr);
    rt::WallTimers::reset();
}

}  // namespace
}  // namespace velto
