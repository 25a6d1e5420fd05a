/*
 * Checks the dialog symbols in two passes, first their structure and then their look. The
 * structural pass asks the shared SymbolLibrary whether each symbol has the named children and
 * frame labels, without opening a dialog. The visual pass opens one dialog at a time through
 * PopupManager, draws the fixture's stage headless and compares the surface with a golden picture.
 * Each dialog is closed and given time to leave before the next opens, because they all share that
 * stage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "view/DialogWorld.h"
#include "view/popup/PopupBigMessage.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupOkClose.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

class PopupSymbolsTest : public test::DialogWorld {};

TEST_F(PopupSymbolsTest, EverySymbolTheDialogsAndTheRootLayerDriveIsComplete) {
    const std::vector<std::string> button = {"__label"};
    const std::vector<std::string> states = {"OVER", "OUT", "DOWN"};
    // A dotted child name is a path: btnClose.__label asks for __label inside btnClose. An empty
    // list asks for nothing of that kind, so one table serves symbols checked for children, labels
    // or both.
    struct Contract {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    };
    const Contract contracts[] = {
        {"mcPopupMessage", {"txtTitle", "txtMessage", "btnClose", "btnClose.__label"}, {}},
        {"mcPopupBigMessage", {"txtTitle", "txtMessage", "btnClose", "btnClose.__label"}, {}},
        {"mcPopupError",
         {"txtTitle", "txtMessage", "txtDebug", "btnClose", "btnClose.__label"},
         {}},
        {"mcPopupYesNo",
         {"txtTitle", "txtMessage", "btnYes", "btnYes.__label", "btnNo", "btnNo.__label",
          "checkDAA", "txtDAA"},
         {"DAA"}},
        {"mcPopupOkClose", {"txtTitle", "txtMessage", "btnOK", "btnOK.__label", "btnClose"}, {}},
        {"mcPopupButton", button, states},
        {"mcPopupButtonAlt", button, states},
        {"mcPopupCloseButton", {}, states},
        {"mcWebviewHeader", {"btnClose"}, {}},
        {"mcInterface",
         {"container_header", "container_popups", "connecting", "connecting.anim",
          "connecting.txtLabel", "longCallClip", "clipLock", "clipLock.txtPass", "txtVersion",
          "container_tooltip", "container_achievements", "container_editor", "container_messager",
          "container_debug"},
         {}},
    };
    for (const Contract& c : contracts) {
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        // checkContract hands back what it did not find, so a failure prints the absent names.
        // EXPECT lets the loop go on, and one run reports every incomplete symbol.
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
    // The box swaps between its ticked and unticked frames.
    auto box = rt::SymbolLibrary::shared().createClip("mcCheckBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->totalFrames(), 2);
    auto lock = rt::SymbolLibrary::shared().createClip("mcAdminLock");
    EXPECT_TRUE(lock->findChild<rt::TextField>("txtPass")->displayAsPassword());
}

// Each dialog as it stands once open, drawn headless and compared with its golden picture.
TEST_F(PopupSymbolsTest, DialogsLookAsTheirGoldenPictures) {
    struct Shot {
        const char* name;
        // A factory rather than a popup, so that each dialog is created only at its turn, after
        // the host and the stage colour are set.
        std::function<std::shared_ptr<IPopup>()> make;
    };
    LocalStorage::setCurrentUserId(7);
    const Shot shots[] = {
        {"popupMessage", [] { return PopupMessage::create("Your profile was saved.", "Profile"); }},
        {"popupError", [] { return PopupError::create("LOGIN_FAILED"); }},
        {"popupYesNo",
         [] {
             return PopupYesNo::create("Do you really want to quit the game?", "Quit", "YES", "NO",
                                       "quit");
         }},
        {"popupOkClose",
         [] { return PopupOkClose::create("A new version is ready.", "Update", "OK"); }},
        {"popupBigMessage",
         [] {
             return PopupBigMessage::create(
                 "Welcome!<br/>Buzz first, answer right and climb the weekly ranking.", "News");
         }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        rt::HeadlessHost host(stage);
        stage->setColor(0x336699);
        PopupManager::show(s.make(), s.name);
        // Time passes before step() draws the frame to compare, so the picture shows the dialog
        // open and not on its way in.
        advance(400);
        host.step();
        EXPECT_TRUE(test::matchesGolden(host.surface(), s.name));
        PopupManager::closeAll();
        advance(300);
    }
}

}  // namespace
}  // namespace velto
