/*
 * Covers the popup where a player enters a pseudo. A local check comes first and refuses without
 * any request; a pseudo that passes goes to savePseudo, and the popup stays busy until the reply.
 * Success closes it with true, closing or the back key gives false, and a refusal or failed call
 * leaves it open for another try. The tests type, press OK or Enter, answer the fake call and
 * settle before reading the outcome.
 */
#include "view/popup/PopupSavePseudo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/KeyboardEvent.h"
#include "platform/input/Keyboard.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupSavePseudoTest : public test::WayInWorld {
  protected:
    std::shared_ptr<PopupSavePseudo> openEntry() {
        auto popup = PopupSavePseudo::create();
        open(popup, "popup_save_pseudo");
        return popup;
    }
    void type(const std::shared_ptr<PopupSavePseudo>& popup, const std::string& text) {
        popup->txtPseudo()->setText(text);
    }
    static bool okTakesPointer(const PopupSavePseudo& popup) {
        return popup.btnOK()->mouseEnabled();
    }
};

TEST_F(PopupSavePseudoTest, TheLocalTestRefusesShortBadAndBlankPseudos) {
    // An empty refusal means accepted. Three blanks are too short although they are three
    // characters, while " ab " passes with its spaces counted. Not every accent is taken: é, ï and
    // ñ pass, ç does not. Its literal is split because the hex escape would otherwise swallow the
    // "a" that follows.
    const struct {
        const char* pseudo;
        const char* refusal;
    } cases[] = {
        {"ab", "PSEUDO_TOO_SHORT"},
        {"abc", ""},
        {"\xC3\x89lo\xC3\xAF"
         "se",
         ""},  // accents that fold pass
        {"Se\xC3\xB1or_Jo-2", ""},
        {" ab ", ""},  // spaces around a name are sent as typed
        {"   ", "PSEUDO_TOO_SHORT"},
        {"\t \t ", "PSEUDO_TOO_SHORT"},
        {"\xC3\xA7"
         "a va",
         "PSEUDO_BAD_CHARS"},
        {"a.b", "PSEUDO_BAD_CHARS"},
        {"abc!", "PSEUDO_BAD_CHARS"},
        {"\xE2\x82\xAC"
         "uro",
         "PSEUDO_BAD_CHARS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pseudo);
        // An output of the check: the minimum length that goes into the too-short message. It
        // restarts at 0 so that a 3 from an earlier case cannot pass for a new one.
        int argument = 0;
        EXPECT_EQ(PopupSavePseudo::check(c.pseudo, argument), c.refusal);
        if (std::string(c.refusal) == "PSEUDO_TOO_SHORT") {
            EXPECT_EQ(argument, 3);
        }
    }
}

TEST_F(PopupSavePseudoTest, ARefusedPseudoShowsItsReasonInRedAndSendsNothing) {
    auto popup = openEntry();
    EXPECT_EQ(popup->txtTitle()->text(), Texts::get("POPUP_SAVE_PSEUDO_FIRST_TITLE"));
    type(popup, "   ");
    click(popup->btnOK());
    EXPECT_EQ(popup->txtError()->text(), Texts::get("PSEUDO_TOO_SHORT", 3));
    EXPECT_EQ(popup->txtError()->textColor(), PopupSavePseudo::ERROR_COLOR);
    EXPECT_FALSE(http.hasCall("savePseudo"));
    EXPECT_FALSE(popup->isChecking());
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupSavePseudoTest, TheFieldAndItsMessageStayAboveTheOnScreenKeyboard) {
    // The interface centred on the stage, as the application places it.
    ui->setX(stage->stageWidth() / 2);
    ui->setY(stage->stageHeight() / 2);
    auto popup = openEntry();
    // Two letters are refused locally, which puts a message into the error field whose bounds are
    // measured below.
    type(popup, "ab");
    click(popup->btnOK());
    // The on-screen keyboard covers the bottom 167 / 473 of the stage's width.
    const double keyboardTop = stage->stageHeight() - 167.0 * stage->stageWidth() / 473;
    for (const auto& field : {popup->txtPseudo(), popup->txtError()}) {
        SCOPED_TRACE(field->name());
        // Bounds are taken in stage coordinates, the same space as keyboardTop, so the centring of
        // the interface counts.
        rt::Rect b = field->getBounds(stage.get());
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.y + b.height, keyboardTop);
    }
}

TEST_F(PopupSavePseudoTest, ASavedPseudoClosesWithTrue) {
    auto popup = openEntry();
    type(popup, "Melody");
    click(popup->btnOK());
    EXPECT_TRUE(popup->isChecking());
    EXPECT_FALSE(okTakesPointer(*popup));
    EXPECT_EQ(popup->txtError()->text(), Texts::get("CHECKING_PSEUDO"));
    ASSERT_TRUE(http.hasCall("savePseudo"));
    // A second press while checking sends nothing more.
    click(popup->btnOK());
    http.reply("savePseudo", rt::Value::object({{"result", true}, {"error", "OK"}}));
    settle(50);
    EXPECT_EQ(results, std::vector<std::string>{"[true]"});
    EXPECT_EQ(Player::me()->pseudo(), "Melody");
    // The reply used up the first call, so a second one sent by the extra press would still be
    // waiting here.
    EXPECT_FALSE(http.hasCall("savePseudo"));
}

TEST_F(PopupSavePseudoTest, AServerRefusalOrAFailedCallGivesOkBack) {
    // A refusal is a proper reply whose error names the text to show. A fault shows the default
    // message, and its own code DB_DOWN does not appear.
    const struct {
        const char* name;
        bool fault;
        const char* shown;
    } cases[] = {{"refused", false, "PSEUDO_ALREADY_TAKEN"}, {"failed", true, "MSG_ERROR_DEFAULT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        auto popup = openEntry();
        type(popup, "Melody");
        click(popup->btnOK());
        ASSERT_TRUE(http.hasCall("savePseudo"));
        if (c.fault) {
            http.fault("savePseudo", "DB_DOWN");
        } else {
            http.reply("savePseudo",
                       rt::Value::object({{"result", false}, {"error", "PSEUDO_ALREADY_TAKEN"}}));
        }
        settle(50);
        EXPECT_FALSE(popup->isChecking());
        EXPECT_TRUE(okTakesPointer(*popup));
        // The button must also look released, not just take the pointer again.
        EXPECT_EQ(popup->btnOK()->currentLabel(), "OUT");
        EXPECT_EQ(popup->txtError()->text(), Texts::get(c.shown));
        EXPECT_EQ(popup->txtError()->textColor(), PopupSavePseudo::ERROR_COLOR);
        EXPECT_TRUE(results.empty());
        // After an error the popup can still be closed as usual, giving false.
        click(popup->btnClose());
        EXPECT_EQ(results, std::vector<std::string>{"[false]"});
        settle(500);
    }
}

TEST_F(PopupSavePseudoTest, EnterValidatesAndTheHeldPseudoIsSavedAtOnce) {
    // A pseudo that starts with the player's own id brings the other title, and the field shows it
    // without that prefix.
    Player::me()->setPseudo(std::to_string(ME) + "Melody");
    auto popup = openEntry();
    EXPECT_EQ(popup->txtTitle()->text(), Texts::get("POPUP_SAVE_PSEUDO_TITLE"));
    EXPECT_EQ(popup->txtPseudo()->text(), "Melody");
    rt::KeyboardEvent enter(rt::KeyboardEvent::KEY_DOWN, rt::Keyboard::ENTER);
    // Enter is sent to the field itself. The text matches the name already held, so true comes
    // back without a call to the server.
    popup->txtPseudo()->dispatchEvent(enter);
    EXPECT_EQ(results, std::vector<std::string>{"[true]"});
    EXPECT_FALSE(http.hasCall("savePseudo"));
}

TEST_F(PopupSavePseudoTest, TheBackKeyClosesWithFalse) {
    openEntry();
    // The popup registers its back handler while open, under its own id, and must remove it on
    // closing.
    ASSERT_EQ(Main::backHandlerIds(), std::vector<std::string>{"popup_save_pseudo"});
    Main::callButtonBackHandler();
    EXPECT_EQ(results, std::vector<std::string>{"[false]"});
    EXPECT_TRUE(Main::backHandlerIds().empty());
}

}  // namespace
}  // namespace velto
