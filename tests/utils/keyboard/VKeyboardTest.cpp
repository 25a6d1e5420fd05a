/*
 * Opens the virtual keyboard over a text field and checks its geometry, its typing, the ways it
 * closes and its drawn pictures. Keys reach the field by three roads: onKeyPressed() with a key's
 * code, a pointer press on the board, and the stage's own text and key events while the board is
 * open. The board slides in and out by tweens that run on a manual clock, so tests call slide()
 * before they rely on its resting place. The keyboard, the tweener and the back key stack are
 * static and are reset around each test.
 */
#include "utils/keyboard/VKeyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Clock.h"
#include "platform/display/BitmapData.h"
#include "platform/input/Keyboard.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/BackKeyStack.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

class VKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VKeyboard::reset();
        rt::Tweener::reset();
        rt::TextField::installSymbolFactory();
        rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        VKeyboard::setStage(host_.stagePtr());
        BackKeyStack::clear();
        field_ = rt::TextField::create();
        host_.stage().addChild(field_);
        // Gives the freshly reset tweener the clock's present time, before a test starts a tween.
        rt::Tweener::update(clock_.now());
    }
    void TearDown() override {
        VKeyboard::reset();
        BackKeyStack::clear();
        rt::Tweener::reset();
    }
    // Tweens move only when updated, so this takes ten steps of 33, or 330 on the clock, after
    // which the tests read the board at rest.
    void slide() {
        for (int i = 0; i < 10; ++i) {
            clock_.advance(33);
            rt::Tweener::update(clock_.now());
        }
    }
    // Declared before host_, so the manual clock is in place when the host is built and is still
    // there when it is destroyed.
    rt::ScopedManualClock clock_;
    rt::HeadlessHost host_{800, 480};
    std::shared_ptr<rt::TextField> field_;
};

TEST_F(VKeyboardTest, BoardRestsAtTheBottomOf800x480) {
    VKeyboard::open(field_);
    slide();
    auto board = VKeyboard::instance()->board();
    // The board is 473 units wide and scaled to fill the stage's width. The same factor sets its
    // height, 282.45, and its top is what is left of the stage: 480 - 282.45 = 197.55.
    EXPECT_DOUBLE_EQ(board->scaleX(), 800.0 / 473);
    EXPECT_NEAR(VKeyboard::height(), 282.45, 0.01);
    EXPECT_NEAR(board->y(), 197.55, 0.01);
    EXPECT_EQ(BackKeyStack::ids(), std::vector<std::string>{"virtual_keyboard"});
}

TEST_F(VKeyboardTest, RowsAreCentredWithTheirWidths) {
    struct Row {
        const char* layout;
        int row;
        double width;
    } rows[] = {
        {"qwerty", 0, 470}, {"qwerty", 2, 470}, {"azerty", 3, 446.5}, {"numbers", 2, 399.5}};
    auto board = VBoard::create();
    for (const auto& r : rows) {
        board->buildLayout(r.layout);
        // Starting values that any key replaces. If no key stood on the row, the width would come
        // out as -2e9 and the test would fail.
        double left = 1e9, right = -1e9;
        for (const auto& k : board->allKeys()) {
            // Rows are 41 units apart and the first is at 22, so row 3 is at 145. A key's x is its
            // middle, hence the half widths. The azerty row of 446.5 must start at (473 - 446.5) /
            // 2 = 13.25.
            if (k->y() == 22 + 41 * r.row) {
                left = std::min(left, k->x() - k->w() / 2);
                right = std::max(right, k->x() + k->w() / 2);
            }
        }
        EXPECT_DOUBLE_EQ(right - left, r.width) << r.layout << r.row;
        EXPECT_DOUBLE_EQ(left, (473 - r.width) / 2) << r.layout << r.row;
    }
    // An unknown layout also clears the keys of the one before it.
    board->buildLayout("nope");
    EXPECT_TRUE(board->allKeys().empty());
}

TEST_F(VKeyboardTest, KeysTypeIntoTheTarget) {
    field_->setMaxChars(3);
    VKeyboard::keyzone = "azerty";
    VKeyboard::open(field_);
    auto board = VKeyboard::instance()->board();
    int completes = 0;
    field_->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) { ++completes; });
    VKeyboard::onKeyPressed("#BACK");
    EXPECT_EQ(field_->text(), "");
    VKeyboard::onKeyPressed("#CAP");
    EXPECT_EQ(board->currentLayout(), "AZERTY");
    // The way back from the numbers leads to small letters, although capitals were on before.
    VKeyboard::onKeyPressed("#123");
    VKeyboard::onKeyPressed("#ABC");
    EXPECT_EQ(board->currentLayout(), "azerty");
    VKeyboard::onKeyPressed("a");
    VKeyboard::onKeyPressed("#SPACE");
    VKeyboard::onKeyPressed("€");
    VKeyboard::onKeyPressed("b");
    // The limit counts characters, not bytes: "a", the space and the euro sign make three, though
    // they take five bytes in UTF-8, and "b" is refused.
    EXPECT_EQ(field_->text(), "a €");
    VKeyboard::onKeyPressed("#ENTER");
    EXPECT_EQ(completes, 1);
    // Enter reports COMPLETE to the field but leaves the board open.
    EXPECT_TRUE(VKeyboard::isActive());
}

// The window's own keyboard types into the target while the board is open, as its keys would;
// closed, or when an input field has the focus, the keys are left alone.
TEST_F(VKeyboardTest, HardwareKeysTypeIntoTheTargetWhileOpen) {
    auto& stage = host_.stage();
    // Creates the keyboard without opening it, so the check below covers one that exists but is
    // closed.
    VKeyboard::instance();
    stage.textInput("x");
    EXPECT_EQ(field_->text(), "") << "closed: nothing typed";

    field_->setMaxChars(5);
    VKeyboard::open(field_);
    // field_ is not an INPUT field, so its focus doesn't keep the board from taking the keys.
    stage.setFocus(field_);
    stage.textInput("Ma");
    stage.textInput("d\t");
    stage.keyDown(rt::Keyboard::BACKSPACE);
    stage.textInput("é");
    stage.textInput(" o!");
    // Step by step: "Ma", then "Mad" without the tab, "Ma" after the backspace, "Maé", and "Maé o"
    // at five characters, where "!" no longer fits.
    EXPECT_EQ(field_->text(), "Maé o") << "control characters dropped, the length limit kept";

    auto other = rt::TextField::create();
    other->setType(rt::TextFieldType::INPUT);
    stage.addChild(other);
    field_->setText("ab");
    stage.setFocus(other);
    stage.textInput("z");
    stage.keyDown(rt::Keyboard::BACKSPACE);
    stage.textInput("c");
    EXPECT_EQ(field_->text(), "ab") << "an input field types its keys itself";
    EXPECT_EQ(other->text(), "c");

    VKeyboard::close();
    stage.setFocus(field_);
    stage.textInput("y");
    stage.keyDown(rt::Keyboard::BACKSPACE);
    EXPECT_EQ(field_->text(), "ab") << "closed again";
}

TEST_F(VKeyboardTest, PressedKeyTypesOnceAndComesBack) {
    VKeyboard::open(field_);
    slide();
    host_.runFrame();
    auto key = VKeyboard::instance()->board()->keyOf("q");
    ASSERT_TRUE(key);
    // A key's origin is at its middle, and localToGlobal() brings in the board's scale and place,
    // so the press hits wherever the layout puts the key.
    rt::Point p = key->localToGlobal({0, 0});
    host_.stage().pointerDown(p.x, p.y);
    // The letter is typed on the press, not on the release. Sliding off and letting go must add
    // nothing.
    EXPECT_EQ(field_->text(), "q");
    host_.stage().pointerMove(p.x, 10);  // slid off the key, onto the background
    host_.stage().pointerUp(p.x, 10);
    EXPECT_EQ(field_->text(), "q");
}

TEST_F(VKeyboardTest, PressOutsideTheBoardAndBackKeyCloseOnce) {
    int closes = 0;
    VKeyboard::closed().add([&] { ++closes; });
    VKeyboard::open(field_);
    slide();
    // The board's top is at 197.55, so this point misses it by about 7.5 units.
    host_.stage().pointerDown(400, 190);  // just above the board, below the stage's half
    EXPECT_TRUE(VKeyboard::isActive()) << "closed when the press is let go";
    host_.stage().pointerUp(400, 190);
    EXPECT_FALSE(VKeyboard::isActive());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(BackKeyStack::ids().empty());
    VKeyboard::open(field_);
    ASSERT_TRUE(BackKeyStack::call());
    EXPECT_EQ(closes, 2);
    // Closing a board that is already closed sends no second notice.
    VKeyboard::close();
    EXPECT_EQ(closes, 2);
    slide();
    // isActive() turns false at once, but the board stays visible until it has slid away.
    EXPECT_FALSE(VKeyboard::instance()->visible());
}

// The environment variable wins, so a built test can find the pictures elsewhere; otherwise the
// folder above the data directory is taken.
fs::path sourceDir() {
    const char* s = std::getenv("VELTO_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(VELTO_DATA_DIR).parent_path();
}

class VKeyboardGoldenTest : public VKeyboardTest,
                            public ::testing::WithParamInterface<const char*> {};

// To draw the pictures again: VELTO_UPDATE_GOLDEN=1 velto_utils_tests --gtest_filter='*Golden*'
TEST_P(VKeyboardGoldenTest, LayoutMatchesTheGoldenPicture) {
    std::string layout = GetParam();
    // Has to be set before open(), so that the board comes up with the wanted layout, capitals
    // included.
    VKeyboard::keyzone = layout;
    VKeyboard::open(field_);
    slide();
    host_.runFrame();
    // Names differ by more than case, for file systems that ignore it.
    std::string name = "gVKeyboard-" + layout;
    if (layout == "AZERTY" || layout == "QWERTY") {
        name = "gVKeyboard-caps-" + std::string(layout == "AZERTY" ? "azerty" : "qwerty");
    }
    fs::path golden = sourceDir() / "tests/golden" / (name + ".png");
    if (std::getenv("VELTO_UPDATE_GOLDEN")) {
        // In this mode the picture is written and nothing is compared.
        ASSERT_TRUE(host_.writePng(golden.string()));
        return;
    }
    auto want = rt::BitmapData::fromPng(golden.string());
    ASSERT_TRUE(want) << "missing " << golden;
    cairo_surface_t* got = host_.surface();
    // The loops below take their bounds from the golden picture but read the host's memory, so a
    // size mismatch must stop the test here.
    ASSERT_EQ(want->width(), cairo_image_surface_get_width(got));
    ASSERT_EQ(want->height(), cairo_image_surface_get_height(got));
    // Cairo may still hold pending drawing; its pixels may be read directly only after a flush.
    cairo_surface_flush(got);
    auto diff = rt::BitmapData::create(want->width(), want->height(), false, 0xFF000000);
    int bad = 0;
    for (int y = 0; y < want->height(); ++y) {
        // The stride is in bytes and may include padding, so it is added to the byte pointer
        // before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(got) +
                                                     y * cairo_image_surface_get_stride(got));
        for (int x = 0; x < want->width(); ++x) {
            std::uint32_t a = row[x];
            std::uint32_t b = want->getPixel32(x, y);
            int worst = 0;
            // Compares the three colour channels and leaves alpha out. The casts to int matter: an
            // unsigned difference would wrap around instead of going negative.
            for (int shift : {0, 8, 16}) {
                worst =
                    std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
            // A channel may be off by 16, as 0x80 against 0x90 is, which leaves room for small
            // differences in how edges are smoothed.
            if (worst > 16) {
                ++bad;
                diff->setPixel32(x, y, 0xFFFF0000);
            }
        }
    }
    // Up to one pixel in 200 may differ. On 800x480 that is 1920 pixels, so 1921 fail.
    if (bad > want->width() * want->height() / 200) {
        const char* b = std::getenv("VELTO_BINARY_DIR");
        fs::path out = (b ? fs::path(b) : fs::temp_directory_path()) / "golden-diff";
        fs::create_directories(out);
        diff->writePng((out / (name + "-diff.png")).string());
        host_.writePng((out / (name + "-actual.png")).string());
        FAIL() << bad << " pixels differ; see " << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, VKeyboardGoldenTest,
                         ::testing::Values("azerty", "AZERTY", "qwerty", "QWERTY", "numbers"));

}  // namespace
}  // namespace velto
