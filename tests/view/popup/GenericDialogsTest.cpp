/*
 * Opens the message, error, yes/no and ok/close dialogs through PopupManager and checks what each
 * one hands back when a button or the back key closes it. A shared helper shows the popup, records
 * its id joined to its result in one list, and moves time on, so that a test can click and then
 * compare strings. The other state watched is Main's list of back handlers, which tells which
 * popup the back key will reach. A second fixture adds a current user, so that the don't-ask-again
 * choice can be stored and read back through LocalStorage.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/DialogWorld.h"
#include "view/popup/PopupBigMessage.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupOkClose.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

class GenericDialogsTest : public test::DialogWorld {
  protected:
    // Shows the dialog and keeps what its opener receives.
    void open(const std::shared_ptr<IPopup>& popup, const std::string& id) {
        // The id is put in front of the result text, so one string shows both who answered and
        // what: "yes" closed by its Yes button gives yes["yes"], and a message without a value
        // gives message[].
        PopupManager::show(
            popup, id, [this, id](const PopupResult& r) { results.push_back(id + r.toString()); });
        advance(400);
    }
    std::vector<std::string> results;
};

TEST_F(GenericDialogsTest, EachDialogReturnsItsResultFromItsButtons) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<IPopup>()> make;
        std::function<std::shared_ptr<rt::MovieClip>(IPopup&)> button;
        // The expected string starts with `name`, because the same name serves as the popup id.
        const char* result;
    };
    const Case cases[] = {
        {"message", [] { return PopupMessage::create("Hello", "Title"); },
         [](IPopup& p) { return dynamic_cast<PopupMessage&>(p).btnClose(); }, "message[]"},
        {"big", [] { return PopupBigMessage::create("Hello", "Title"); },
         [](IPopup& p) { return dynamic_cast<PopupBigMessage&>(p).btnClose(); }, "big[]"},
        {"error", [] { return PopupError::create("LOGIN_FAILED"); },
         [](IPopup& p) { return dynamic_cast<PopupError&>(p).btnClose(); }, "error[]"},
        {"yes", [] { return PopupYesNo::create("Sure?"); },
         [](IPopup& p) { return dynamic_cast<PopupYesNo&>(p).btnYes(); }, R"(yes["yes"])"},
        {"no", [] { return PopupYesNo::create("Sure?"); },
         [](IPopup& p) { return dynamic_cast<PopupYesNo&>(p).btnNo(); }, R"(no["no"])"},
        {"ok", [] { return PopupOkClose::create("Go?"); },
         [](IPopup& p) { return dynamic_cast<PopupOkClose&>(p).btnOK(); }, "ok[true]"},
        {"close", [] { return PopupOkClose::create("Go?"); },
         [](IPopup& p) { return dynamic_cast<PopupOkClose&>(p).btnClose(); }, "close[false]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the list is emptied or the exact comparison below would
        // also see the earlier answers.
        results.clear();
        auto popup = c.make();
        open(popup, c.name);
        // An open popup must hold exactly one back handler under its own id; the click must then
        // remove it at once, before the closing movement has run.
        ASSERT_EQ(Main::backHandlerIds(), std::vector<std::string>{c.name});
        click(c.button(*popup));
        EXPECT_EQ(results, std::vector<std::string>{c.result});
        EXPECT_TRUE(Main::backHandlerIds().empty());
        // Unhooked while it slides away: a second click does nothing.
        click(c.button(*popup));
        EXPECT_EQ(results.size(), 1u);
        // Gives the closed popup time to leave before the next case opens.
        advance(300);
    }
}

TEST_F(GenericDialogsTest, BackKeyClosesTheTopPopupWithItsCloseResultThenTheOneBelow) {
    open(PopupOkClose::create("below"), "popup_below");
    open(PopupYesNo::create("top"), "popup_exit");
    // Handlers stand in opening order with the topmost last, and the back key takes the last one.
    // The first press therefore answers for popup_exit and the second for popup_below.
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"popup_below", "popup_exit"}));
    Main::callButtonBackHandler();
    EXPECT_EQ(results, std::vector<std::string>{R"(popup_exit["no"])"});
    Main::callButtonBackHandler();
    EXPECT_EQ(results, (std::vector<std::string>{R"(popup_exit["no"])", R"(popup_below[false])"}));
    EXPECT_EQ(Main::backHandlerCount(), 0u);
}

TEST_F(GenericDialogsTest, MessageWithoutButtonIgnoresTheBackKey) {
    open(PopupMessage::create("below"), "below");
    // A popup without a button registers no back handler, so the key passes it by and closes the
    // popup beneath. It stays open until code closes it by id, and its opener still receives an
    // empty result.
    auto waiting = PopupMessage::create("Please wait", "", PopupMessage::NO_BUTTON);
    open(waiting, "no_button");
    EXPECT_FALSE(waiting->btnClose()->visible());
    EXPECT_EQ(Main::backHandlerIds(), std::vector<std::string>{"below"});
    Main::callButtonBackHandler();
    EXPECT_EQ(results, std::vector<std::string>{"below[]"});
    EXPECT_TRUE(PopupManager::isOpened("no_button"));
    PopupManager::close("no_button");
    EXPECT_EQ(results.back(), "no_button[]");
}

TEST_F(GenericDialogsTest, ErrorTextIsTheCodesOwnMessageElseTheCodeElseTheDefault) {
    // Adds a text whose id is the bare code, without the MSG_ERROR_ prefix, so that the second
    // step of the lookup has something to find.
    Texts::processFile("extra.xml", R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
<text id="SOME_TEXT_ID" en="Some text"/>
</texts></datas>)");
    struct Case {
        const char* code;
        const char* id;
    };
    // One case for each step of the lookup. LOGIN_FAILED is found with the prefix, SOME_TEXT_ID
    // only as it stands, and E_404_NOWHERE in neither way, so it ends on the default. An empty
    // code goes to the default too.
    for (Case c :
         {Case{"LOGIN_FAILED", "MSG_ERROR_LOGIN_FAILED"}, Case{"SOME_TEXT_ID", "SOME_TEXT_ID"},
          Case{"E_404_NOWHERE", "MSG_ERROR_DEFAULT"}, Case{"", "MSG_ERROR_DEFAULT"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PopupError::messageId(c.code), c.id);
        auto popup = PopupError::create(c.code);
        EXPECT_EQ(popup->txtMessage()->text(), Texts::get(c.id));
        // The field must stay bound to the text id as well as show the right words.
        EXPECT_EQ(Tools::htmlBinding(popup->txtMessage())->id, c.id);
        EXPECT_EQ(popup->txtTitle()->text(), Texts::get("ERROR"));
        EXPECT_FALSE(popup->txtDebug()->visible());
    }
    // A missing title and an empty one differ: nullopt falls back to the ERROR text, while ""
    // leaves the title blank.
    EXPECT_EQ(PopupError::create("X", std::nullopt)->txtTitle()->text(), Texts::get("ERROR"));
    EXPECT_EQ(PopupError::create("X", "")->txtTitle()->text(), "");
}

TEST_F(GenericDialogsTest, ErrorShowsItsCodeInDebugModeAsPlainText) {
    Config::setDEBUG(true);
    auto popup = PopupError::create("<b>CODE</b>");
    EXPECT_TRUE(popup->txtDebug()->visible());
    // Were the code read as HTML, text() would come back without its tags; finding them here
    // proves that it was set as plain text.
    EXPECT_EQ(popup->txtDebug()->text(), "DEBUG ID : <b>CODE</b>");
}

TEST_F(GenericDialogsTest, ErrorButtonDelayHidesTheButtonButNotTheBackKey) {
    auto popup = PopupError::create("LOGIN_FAILED", "ERROR", "CLOSE", 3000);
    open(popup, "popup_error");
    EXPECT_FALSE(popup->btnClose()->visible());
    // The delay of 3000 holds back the button alone; the back handler is there as soon as the
    // popup is open.
    EXPECT_EQ(Main::backHandlerIds(), std::vector<std::string>{"popup_error"});
    // open() has already used 400, so this reaches 2900 and the button is still hidden. The next
    // 200 make 3100, past the delay.
    advance(2500);
    EXPECT_FALSE(popup->btnClose()->visible());
    advance(200);
    EXPECT_TRUE(popup->btnClose()->visible());

    // Opened over the first popup, which is still up. The key must close this one during its
    // delay, and the single entry in the results shows that the one below was left alone.
    auto early = PopupError::create("LOGIN_FAILED", "ERROR", "CLOSE", 3000);
    open(early, "abuse_warning");
    Main::callButtonBackHandler();
    EXPECT_EQ(results, std::vector<std::string>{"abuse_warning[]"});
}

class DontAskAgainTest : public GenericDialogsTest {
  protected:
    void SetUp() override {
        GenericDialogsTest::SetUp();
        // The choice is kept per user, so a user must be set before a ticked box can store
        // anything.
        LocalStorage::setCurrentUserId(42);
    }
    std::shared_ptr<PopupYesNo> ask() {
        // The last argument turns on the don't-ask-again box and names its option: keyboard_issue
        // is stored as daa_keyboard_issue.
        auto p = PopupYesNo::create("Keyboard trouble?", "", "YES", "NO", "keyboard_issue");
        open(p, "popup_keyboard_issue");
        return p;
    }
};

TEST_F(DontAskAgainTest, TickedBoxStoresTheChoiceAndLaterShowingsCancelThemselves) {
    auto p = ask();
    ASSERT_TRUE(p->checkDAA());
    EXPECT_EQ(p->currentLabel(), "DAA");
    EXPECT_DOUBLE_EQ(p->txtMessage()->boxHeight(), 122);
    EXPECT_EQ(p->checkDAA()->currentFrame(), PopupYesNo::FRAME_UNTICKED);
    // Three clicks go ticked, unticked, ticked. One click would not show that the box can be
    // unticked again.
    click(p->checkDAA());
    click(p->checkDAA());
    click(p->checkDAA());
    EXPECT_TRUE(p->dontAskAgainTicked());
    // A ticked box is remembered with a No as well as with a Yes.
    click(p->btnNo());
    EXPECT_EQ(results, std::vector<std::string>{R"(popup_keyboard_issue["no"])"});
    EXPECT_TRUE(LocalStorage::getUserOption("daa_keyboard_issue").toBoolean());
    advance(300);

    // Shown directly and not through the helper, because the answer must arrive during show()
    // itself, with no time passing. The "again" prefix sets it apart from the first answer. The
    // result is empty, not "no": the opener can tell a skipped question from a refused one.
    auto again = PopupYesNo::create("Keyboard trouble?", "", "YES", "NO", "keyboard_issue");
    PopupManager::show(again, "popup_keyboard_issue",
                       [this](const PopupResult& r) { results.push_back("again" + r.toString()); });
    EXPECT_EQ(results.back(), "again[]");
    EXPECT_FALSE(PopupContainer::of(*again)->visible());
    EXPECT_TRUE(Main::backHandlerIds().empty());
}

TEST_F(DontAskAgainTest, UntickedBoxOrNoUserStoresNothing) {
    auto p = ask();
    click(p->btnYes());
    EXPECT_TRUE(LocalStorage::getUserOption("daa_keyboard_issue").isNullish());
    advance(300);

    // With user id 0 the box can be ticked but there is nobody to store it for. The id goes back
    // to 42 before the check, to show that the tick did not land on the earlier user either.
    LocalStorage::setCurrentUserId(0);
    p = ask();
    click(p->checkDAA());
    Main::callButtonBackHandler();
    EXPECT_EQ(results.back(), R"(popup_keyboard_issue["no"])");
    LocalStorage::setCurrentUserId(42);
    EXPECT_TRUE(LocalStorage::getUserOption("daa_keyboard_issue").isNullish());
}

TEST_F(GenericDialogsTest, YesNoWithoutIdStaysOnItsFirstFrame) {
    auto p = PopupYesNo::create("Sure?", "Title", "YES", "NO");
    open(p, "popup_exit");
    EXPECT_EQ(p->currentFrame(), 1);
    // The box exists only on the DAA frame, so callers must expect null when no id was given.
    EXPECT_EQ(p->checkDAA(), nullptr);
    EXPECT_EQ(Tools::buttonRecord(p->btnYes())->text, "YES");
}

}  // namespace
}  // namespace velto
