/*
 * Tests the offer shown when a player lacks tokens or coins. The shared Player, filled in before
 * the popup is created, picks the frame, the title, the countdown to the next token and the invite
 * or link button. Time runs on the Updater clock, which the tests advance by hand, and later
 * changes to the player reach the popup through the updated signal.
 */
#include "view/popup/PopupNoCredit.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/CampaignManager.h"
#include "utils/BackKeyStack.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupNoCreditTest : public test::WayInWorld {
  protected:
    std::shared_ptr<PopupNoCredit> openOffer(int tokens, int coins, double nextTokenMs = 0) {
        auto& me = *Player::me();
        me.nbTokens = tokens;
        me.nbCoins = coins;
        // The wait is turned into a moment on the Updater clock; 0 means that no token is on its
        // way.
        me.dtNextToken = nextTokenMs > 0 ? Updater::totalTime() + nextTokenMs : 0;
        auto popup = PopupNoCredit::create("selector");
        open(popup, PopupNoCredit::ID);
        return popup;
    }
};

TEST_F(PopupNoCreditTest, FrameAndTitleFollowTheShortage) {
    // Tokens are looked at first: with none, the frame is TOKEN even with 50 coins. Once there are
    // tokens it is COIN, and the coin count only chooses between the two titles.
    const struct {
        int tokens, coins;
        const char* frame;
        const char* title;
    } cases[] = {{0, 0, "TOKEN", "POPUP_NO_CREDIT_TITLE"},
                 {0, 50, "TOKEN", "POPUP_NO_CREDIT_TITLE"},
                 {3, 0, "COIN", "POPUP_NO_CREDIT_TITLE_NO_COIN"},
                 {3, 10, "COIN", "POPUP_NO_CREDIT_TITLE_NOT_ENOUTH_COINS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto popup = openOffer(c.tokens, c.coins);
        EXPECT_EQ(popup->currentLabel(), c.frame);
        EXPECT_EQ(popup->txtTitle()->text(), Texts::get(c.title));
        PopupManager::closeAll();
        settle(500);
    }
}

TEST_F(PopupNoCreditTest, NoNextTokenShowsNoCountdownAndAnEmptyMessage) {
    auto popup = openOffer(0, 0);
    // The countdown object exists even when idle, so the check on isCountingDown does not pass
    // merely because it is missing.
    ASSERT_TRUE(popup->countDown());
    EXPECT_FALSE(popup->isCountingDown());
    EXPECT_EQ(popup->txtMessage()->text(), "");
}

TEST_F(PopupNoCreditTest, CountdownRefreshesEachWholeSecondThenHides) {
    // 3725.4 seconds are shown as whole ones: 3725 is 1 h, 2 min and 5 s. The spare 400 ms keep
    // each reading away from the edge of a second.
    auto popup = openOffer(0, 0, (3600 + 125) * 1000.0 + 400);
    EXPECT_TRUE(popup->isCountingDown());
    EXPECT_EQ(popup->shownCountdown(), "01:02:05");
    EXPECT_EQ(popup->txtMessage()->text(), Texts::get("POPUP_NO_CREDIT_COUNTDOWN"));
    advance(1000);
    EXPECT_EQ(popup->shownCountdown(), "01:02:04");
    // This leaves 1400 ms, still a whole second to show. The next advance leaves 400 ms, and the
    // countdown is gone before the token is due.
    advance((3600 + 123) * 1000.0);
    EXPECT_TRUE(popup->isCountingDown());
    advance(1000);
    EXPECT_FALSE(popup->isCountingDown());
}

TEST_F(PopupNoCreditTest, CountdownUnderOneSecondHidesOnceInsteadOfRepeating) {
    // Counted before opening, so that a tick that keeps rescheduling itself shows up as an extra
    // event at the end.
    std::size_t before = Updater::timer().numEvents();
    // 700 ms hold no whole second, yet the countdown must show first and hide afterwards.
    auto popup = openOffer(0, 0, 700);
    EXPECT_TRUE(popup->isCountingDown());
    advance(800);
    EXPECT_FALSE(popup->isCountingDown());
    EXPECT_LE(Updater::timer().numEvents(), before);
}

TEST_F(PopupNoCreditTest, ATokenArrivingWhileOpenCoversTheCountdown) {
    auto popup = openOffer(0, 0, 60000);
    Player::me()->nbTokens = 1;
    // The popup hears of the new token through this signal, so the count has to be set before it.
    Player::updated().dispatch();
    EXPECT_TRUE(popup->tokenArrived());
    EXPECT_EQ(popup->txtMessage()->text(), Texts::get("POPUP_NO_CREDIT_COUNTDOWN_OK"));
}

TEST_F(PopupNoCreditTest, AGuestIsOfferedTheLinkAndALinkedPlayerTheInvitation) {
    Config::setValue("NEW_FRIEND_REWARD", 5);
    auto guest = openOffer(0, 0);
    EXPECT_TRUE(guest->btnFacebookConnect()->visible());
    EXPECT_FALSE(guest->btnInviteFriends()->visible());
    EXPECT_EQ(guest->txtInviteFriendsMessage()->text(),
              Texts::get("POPUP_NO_CREDIT_FBCONNECT_MESSAGE", 5));
    PopupManager::closeAll();
    settle(500);
    // A Facebook id on the player is what swaps the link button for the invitation; the reward of
    // 5 goes into both messages.
    Player::me()->fuid = "10001";
    auto linked = openOffer(0, 0);
    EXPECT_FALSE(linked->btnFacebookConnect()->visible());
    EXPECT_TRUE(linked->btnInviteFriends()->visible());
    EXPECT_EQ(linked->txtInviteFriendsMessage()->text(),
              Texts::get("POPUP_NO_CREDIT_INVITE_MESSAGE", 5));
}

TEST_F(PopupNoCreditTest, CloseInviteAndBackKeyAllCloseWithTrue) {
    // The invite button is visible for a linked player, and one of the cases clicks it.
    Player::me()->fuid = "10001";
    const char* controls[] = {"close", "invite", "back"};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        results.clear();
        auto popup = openOffer(0, 0);
        std::string which = control;
        if (which == "close") {
            click(popup->btnClose());
        } else if (which == "invite") {
            click(popup->btnInviteFriends());
        } else {
            BackKeyStack::call();
        }
        settle(500);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], "[true]");
    }
}

TEST_F(PopupNoCreditTest, ARefusedLinkLeavesTheOfferOpen) {
    auto popup = openOffer(0, 0);
    click(popup->btnFacebookConnect());
    settle(500);
    EXPECT_TRUE(results.empty());
    // A parent shows that the popup is still on display, which an empty result list alone would
    // not prove.
    EXPECT_TRUE(popup->parent());
}

}  // namespace
}  // namespace velto
