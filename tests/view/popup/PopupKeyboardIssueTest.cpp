/*
 * Checks the keyboard question: a yes or no, with or without its tick box, decides the result, the
 * tip shown next, the default keyboard mode and the stored option. The option, device type,
 * configuration and keyboard mode live outside the popup and outlast it. Each case therefore puts
 * them back to a known start before opening a new one.
 */
#include "view/popup/PopupKeyboardIssue.h"

#include <gtest/gtest.h>

#include <string>

#include "utils/keyboard/KeyboardManager.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupKeyboardIssueTest : public test::WayInWorld {
  protected:
    void TearDown() override {
        KeyboardManager::reset();
        test::WayInWorld::TearDown();
    }
    // Looks at the popup layer's children and one level below them, since the tip may sit inside a
    // wrapping container. Anything deeper is not found.
    bool tipShown() const {
        for (const auto& child : ui->container_popups()->children()) {
            if (child->name() == PopupKeyboardIssue::TIP_ID) {
                return true;
            }
            if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(child.get())) {
                if (c->getChildByName(PopupKeyboardIssue::TIP_ID)) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(PopupKeyboardIssueTest, EachAnswerLeadsToItsTipAndKeyboard) {
    // Only a plain no shows no tip, and the virtual keyboard follows yes whatever the tick.
    const struct {
        bool yes;
        bool tick;
        bool tip;
        bool virtualKeyboard;
    } cases[] = {{false, false, false, false},
                 {false, true, true, false},
                 {true, false, true, true},
                 {true, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.yes ? "yes" : "no") + (c.tick ? " ticked" : ""));
        // A ticked case stores true here, and the next popup would then return at once without
        // asking.
        LocalStorage::setUserOption(PopupYesNo::optionKey(PopupKeyboardIssue::DAA_ID), false);
        KeyboardManager::reset();
        Device::type = Device::TYPE_MOBILE;
        Config::setValue("VIRTUAL_KEYBOARD", true);
        KeyboardManager::init(stage);
        // Starting from the hard mode makes a virtual default afterwards the effect of the answer.
        KeyboardManager::switchMode(std::string(KeyboardManager::MODE_HARD));
        results.clear();
        auto popup = PopupKeyboardIssue::create();
        open(popup, PopupKeyboardIssue::ID);
        ASSERT_TRUE(popup->checkDAA());
        if (c.tick) {
            click(popup->checkDAA());
        }
        click(c.yes ? popup->btnYes() : popup->btnNo());
        settle(400);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], c.yes ? R"(["yes"])" : R"(["no"])");
        EXPECT_EQ(tipShown(), c.tip);
        EXPECT_EQ(KeyboardManager::defaultMode() == KeyboardManager::MODE_VIRTUAL,
                  c.virtualKeyboard);
        EXPECT_EQ(
            LocalStorage::getUserOption(PopupYesNo::optionKey(PopupKeyboardIssue::DAA_ID), false)
                .toBoolean(),
            c.tick);
        // A tip left open would be seen by tipShown in the next case.
        PopupManager::closeAll();
        settle(500);
    }
}

TEST_F(PopupKeyboardIssueTest, OnceAskedNotToAskItReturnsNothingAndShowsNothing) {
    LocalStorage::setUserOption(PopupYesNo::optionKey(PopupKeyboardIssue::DAA_ID), true);
    open(PopupKeyboardIssue::create(), PopupKeyboardIssue::ID);
    settle(500);
    ASSERT_EQ(results.size(), 1u);
    // An empty array is a return without any value, distinct from either answer.
    EXPECT_EQ(results[0], "[]");
    EXPECT_FALSE(tipShown());
}

}  // namespace
}  // namespace velto
