/*
 * Drives the private-game code popup through the shared WayInWorld fixture. A code is typed or
 * handed to create, a getPrivateGame request checks it, and the reply ends in a result, a Play
 * button or a refusal. The tests take turns with the fake HTTP service: act on the popup, answer
 * the pending request, let a frame or some time pass, then read the controls and `results`. Each
 * entry of `results` is the JSON text of an array whose first element is the value given back.
 */
#include "view/popup/PopupJoinPrivateGame.h"

#include <gtest/gtest.h>

#include <string>

#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupJoinPrivateGameTest : public test::WayInWorld {
  protected:
    std::shared_ptr<PopupJoinPrivateGame> openEntry(std::optional<std::string> code = {},
                                                    bool skipConfirm = false) {
        auto popup = PopupJoinPrivateGame::create(code, skipConfirm);
        open(popup, PopupJoinPrivateGame::ID);
        return popup;
    }
    std::string sentCode() {
        int i = http.findRequest("getPrivateGame");
        if (i < 0) {
            return "<none>";
        }
        return test::FakeHttpService::formFields(http.pending[i].request.body)["nsid"].toString();
    }
    // Answers the pending check with success and runs one frame, so callers can assert straight
    // away. The id is pasted into the JSON unescaped and must hold no quote or backslash.
    void found(const std::string& nsId = "GAME42") {
        http.replyHttp("getPrivateGame",
                       R"({"nsId":")" + nsId + R"(","sfsId":3,"playlistLbl":"<b>Rock</b>"})");
        frame();
    }
    static std::string privateIdOf(const std::string& result) {
        return rt::Value::parseJson(result).value()[0]["privateId"].toString();
    }
};

TEST_F(PopupJoinPrivateGameTest, TheCharacterCheckTakesLettersDigitsAndAccentsOnly) {
    // Underscore, space and # pass too, while hyphen, dot and the three-byte euro sign are
    // refused. The accented sample is ÉTÉ written as UTF-8 bytes.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"ABC123", true}, {"AB_CD #2", true}, {"\xC3\x89T\xC3\x89", true},
                 {"AB-CD", false}, {"AB.CD", false},   {"A\xE2\x82\xAC", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PopupJoinPrivateGame::validChars(c.text), c.valid);
    }
    // Case is changed per character, not per byte: é (C3 A9) becomes É (C3 89) and the digit stays
    // as it is.
    EXPECT_EQ(PopupJoinPrivateGame::upperCase("ab\xC3\xA9z9"), "AB\xC3\x89Z9");
}

TEST_F(PopupJoinPrivateGameTest, ATypedCodeIsSentUpperCasedAndJoinsAtOnce) {
    auto popup = openEntry();
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_TIP"));
    popup->txtCode()->setText("ro\xC3\xA9k7");
    click(popup->btnOk());
    EXPECT_EQ(popup->txtCode()->text(), "RO\xC3\x89K7");
    EXPECT_EQ(sentCode(), "RO\xC3\x89K7");
    // While the reply is pending OK is hidden and the field ignores the pointer, so neither can be
    // clicked during the check.
    EXPECT_FALSE(popup->btnOk()->visible());
    EXPECT_FALSE(popup->txtCode()->mouseEnabled());
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_CHECKING"));
    found();
    // A code typed here gives its result as soon as the reply is in, with no Play click in
    // between.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(privateIdOf(results[0]), "GAME42");
    auto request = rt::Value::parseJson(results[0]).value()[0];
    EXPECT_EQ(request["mode"].toString(), "PRIVATE");
    EXPECT_EQ(request["chargeMode"].toString(), "TOKEN");
    EXPECT_EQ(request["sfsId"].toInt(), 3);
}

TEST_F(PopupJoinPrivateGameTest, BadCharactersFailAtOnceAndSendNothing) {
    auto popup = openEntry();
    popup->txtCode()->setText("ab-c");
    click(popup->btnOk());
    frame();
    EXPECT_EQ(sentCode(), "<none>");
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_BAD_CHARS"));
    EXPECT_TRUE(popup->btnOk()->visible());
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupJoinPrivateGameTest, AnUnknownCodeIsAnnouncedAfterTwoSecondsThenOkComesBack) {
    auto popup = openEntry();
    popup->txtCode()->setText("NOPE");
    click(popup->btnOk());
    http.replyHttp("getPrivateGame", R"({"error":"UNKNOWN_NSID","errorCode":12})");
    // The two advances straddle the two-second mark: at 1900 ms the tip still says checking, at
    // 2100 ms the refusal is out.
    advance(1900);
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_CHECKING"));
    EXPECT_FALSE(popup->btnOk()->visible());
    advance(200);
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_UNKNOWN_NSID"));
    EXPECT_TRUE(popup->btnOk()->visible());
    EXPECT_TRUE(popup->txtCode()->mouseEnabled());
    // Whatever movement the refusal gives the field must be over by now, leaving it exactly at
    // CODE_X.
    settle(700);
    EXPECT_DOUBLE_EQ(popup->txtCode()->x(), PopupJoinPrivateGame::CODE_X);
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupJoinPrivateGameTest, AHandedOverCodeIsCheckedAtOnceAndWaitsForPlay) {
    auto popup = openEntry(std::string("party1"));
    EXPECT_EQ(sentCode(), "PARTY1");
    found("P1");
    // Unlike a typed code, a handed-over one gives no result on the reply; the click on Play below
    // delivers it.
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(popup->btnPlay()->visible());
    EXPECT_FALSE(popup->clipCreate()->visible());
    EXPECT_EQ(popup->txtCode()->textColor(), PopupJoinPrivateGame::VALID_COLOR);
    // The server's label reaches the tip as text, markup and all.
    EXPECT_EQ(popup->txtTip()->text(), Texts::get("POPUP_JOIN_PRIVATE_GAME_OK", "<b>Rock</b>"));
    click(popup->btnPlay());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(privateIdOf(results[0]), "P1");
}

TEST_F(PopupJoinPrivateGameTest, AnAcceptedInvitationSkipsTheConfirmation) {
    openEntry(std::string("INV9"), true);
    // With skipConfirm set, the reply alone produces the result and Play is never pressed.
    found("INV9");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(privateIdOf(results[0]), "INV9");
}

TEST_F(PopupJoinPrivateGameTest, ClosingDuringTheCheckGivesNullAndTheLateReplyNothing) {
    auto popup = openEntry();
    popup->txtCode()->setText("LATE");
    click(popup->btnOk());
    click(popup->btnClose());
    // The popup has time to finish closing before the reply arrives. The reply must then add no
    // second entry after the null.
    settle(500);
    found();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "[null]");
}

TEST_F(PopupJoinPrivateGameTest, TheDebugShortcutNeedsDebugModeFromTheLoadedConfiguration) {
    Config::resetForTests();
    auto popup = openEntry();
    popup->txtCode()->setText("#room");
    // Debug mode set before any configuration arrived opens no shortcut.
    Config::setDEBUG(true);
    click(popup->btnOk());
    EXPECT_EQ(sentCode(), "#ROOM");
    click(popup->btnClose());
    // Drops the unanswered #ROOM request, which sentCode would otherwise find again in the second
    // half.
    http.pending.clear();

    Config::setValues(rt::Value::object({{"DEBUG", true}}));
    // Closing the first popup may have left a result, and the size check below counts from zero.
    results.clear();
    auto second = openEntry();
    second->txtCode()->setText("#room");
    click(second->btnOk());
    EXPECT_EQ(sentCode(), "<none>");
    ASSERT_EQ(results.size(), 1u);
    // The shortcut's request carries the code under nsId, not privateId, and asks for CLASSIC
    // mode.
    auto request = rt::Value::parseJson(results[0]).value()[0];
    EXPECT_EQ(request["nsId"].toString(), "#ROOM");
    EXPECT_EQ(request["mode"].toString(), "CLASSIC");
}

}  // namespace
}  // namespace velto
