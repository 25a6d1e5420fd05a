/*
 * Exercises a button built from a library symbol: its label, colour, sounds, click function and
 * lifetime. The fixture loads the symbols and a small text table and creates a stage. Tests then
 * place a button on that stage and send pointer events at coordinates, so a click travels through
 * the stage to the button and on to the supplied function. Shared text, tool and sound state is
 * reset in SetUp because the tests expect exact values.
 */
#include "utils/components/ActionButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/ColorTransform.h"
#include "platform/display/Stage.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "utils/Device.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {
namespace {

class ActionButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Tools::reset();
        Texts::resetForTests();
        Texts::setLang("en");
        Texts::processFile("t.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?><datas><texts>"
                           "<text id=\"BTN_RELOAD\" en=\"Reload\" fr=\"Recharger\"/>"
                           "</texts></datas>");
        rt::TextField::installSymbolFactory();
        rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        // Play counts are kept in the shared manager, and the tests expect exactly 1, so each must
        // start with a fresh one.
        rt::SoundManager::resetShared();
        Device::type = Device::TYPE_DESKTOP;
        stage_ = rt::Stage::create();
    }
    void TearDown() override {
        Tools::reset();
        Texts::resetForTests();
    }
    std::string labelText(const std::shared_ptr<ActionButton>& b) {
        auto tf = std::dynamic_pointer_cast<rt::TextField>(b->getChildByName("__label"));
        return tf ? tf->text() : "<none>";
    }
    void clickAt(double x, double y) {
        stage_->pointerMove(x, y);
        stage_->pointerDown(x, y);
        stage_->pointerUp(x, y);
    }
    std::shared_ptr<rt::Stage> stage_;
};

TEST_F(ActionButtonTest, SymbolKeepsItsContract) {
    // An empty result means the symbol has both named children, which the other tests look up and
    // dereference without a check.
    EXPECT_EQ(rt::SymbolLibrary::shared().checkContract("mcActionButton", {"bg", "__label"}),
              std::vector<std::string>{});
}

TEST_F(ActionButtonTest, DefaultsPaintAWhiteActionButtonAtTheOrigin) {
    auto b = ActionButton::create();
    EXPECT_EQ(b->label(), "Action");
    EXPECT_EQ(labelText(b), "Action");
    EXPECT_EQ(b->x(), 0);
    EXPECT_EQ(b->y(), 0);
    EXPECT_TRUE(b->buttonMode());
    EXPECT_EQ(b->getChildByName("bg")->colorTransform(), rt::ColorTransform::tint(0xFFFFFF));
}

TEST_F(ActionButtonTest, ColourReplacesTheFaceKeepingItsTransparency) {
    auto b = ActionButton::create("Go", {}, 0x3366CC, 20, 30);
    const rt::ColorTransform& ct = b->getChildByName("bg")->colorTransform();
    EXPECT_EQ(ct.apply(0x80FFFFFF), 0x803366CCu);
    // White and black inputs both end as 3366CC, so the colour replaces the channels rather than
    // multiplying them, which would leave black unchanged. The top byte, the alpha, passes
    // through.
    EXPECT_EQ(ct.apply(0xFF000000), 0xFF3366CCu);
    EXPECT_EQ(b->x(), 20);
    EXPECT_EQ(b->y(), 30);
    // The label field keeps its own colours.
    EXPECT_TRUE(b->getChildByName("__label")->colorTransform().isIdentity());
}

TEST_F(ActionButtonTest, ClickCallsTheFunctionWithTheButton) {
    std::vector<ActionButton*> clicked;
    auto b = ActionButton::create(
        "Go", [&](const std::shared_ptr<ActionButton>& which) { clicked.push_back(which.get()); },
        0xFF0000, 100, 100);
    stage_->addChild(b);
    stage_->pointerMove(110, 110);
    EXPECT_EQ(rt::SoundManager::shared().playCount("over"), 1);
    stage_->pointerDown(110, 110);
    EXPECT_EQ(rt::SoundManager::shared().playCount("select"), 1);
    // The press plays the sound, but the function has to wait for the release over the button.
    EXPECT_TRUE(clicked.empty());
    stage_->pointerUp(110, 110);
    EXPECT_EQ(clicked, std::vector<ActionButton*>{b.get()});

    // Pressed on the button, released elsewhere: no click.
    stage_->pointerDown(110, 110);
    stage_->pointerUp(600, 400);
    EXPECT_EQ(clicked.size(), 1u);
    clickAt(600, 400);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ActionButtonTest, ButtonWithoutFunctionIgnoresClicks) {
    auto b = ActionButton::create("Go", {}, 0xFF0000, 100, 100);
    stage_->addChild(b);
    clickAt(110, 110);
    // The press sound still plays, and the empty function must not be invoked, since calling an
    // empty std::function throws.
    EXPECT_EQ(rt::SoundManager::shared().playCount("select"), 1);
}

TEST_F(ActionButtonTest, LabelIsLookedUpOrShownAsWritten) {
    auto b = ActionButton::create("BTN_RELOAD");
    EXPECT_EQ(labelText(b), "Reload");
    // A string that is no known text id is shown literally: the angle brackets and ampersand must
    // not be read as markup.
    b->setLabel("Clear <all> & quit");
    EXPECT_EQ(b->label(), "Clear <all> & quit");
    EXPECT_EQ(labelText(b), "Clear <all> & quit");
    b->setLabel("BTN_RELOAD");
    stage_->addChild(b);
    stage_->pointerMove(5, 5);  // a frame change shows the label again
    EXPECT_EQ(labelText(b), "Reload");
}

// A listener holding a shared pointer to its own button would form a cycle. Once the stage and the
// local variable let go, the weak pointer must expire, and a click at the old position reaches
// nothing.
TEST_F(ActionButtonTest, ItsListenerDoesNotKeepTheButtonAlive) {
    std::weak_ptr<ActionButton> weak;
    int calls = 0;
    {
        auto b = ActionButton::create(
            "Go", [&](auto&) { ++calls; }, 0x00FF00, 100, 100);
        stage_->addChild(b);
        weak = b;
        stage_->removeChild(b.get());
    }
    EXPECT_TRUE(weak.expired());
    clickAt(110, 110);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActionButtonTest, FunctionMayDropTheButtonWhileClicked) {
    int calls = 0;
    auto b = ActionButton::create(
        "Go",
        [&](const std::shared_ptr<ActionButton>& which) {
            ++calls;
            stage_->removeChild(which.get());
        },
        0x00FF00, 100, 100);
    stage_->addChild(b);
    std::weak_ptr<ActionButton> weak = b;
    // From here the stage's child list is what keeps the button alive, so the removal inside the
    // function drops that reference in the middle of the click. The button must last until the
    // call ends and be gone afterwards.
    b.reset();
    clickAt(110, 110);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace velto
