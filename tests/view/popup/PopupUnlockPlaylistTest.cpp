/*
 * Follows the unlock popup of one playlist from its prices to the start of the game, with the
 * server played by canned HTTP replies. catalogue() loads the playlist as locked or unlocked,
 * openUnlock() sets the player's balance and shows the popup, and the inherited open() collects
 * what the opener receives. A successful unlock alone does not end the flow: the tests also reload
 * the catalogue with the playlist unlocked, then wait out the confirmation before expecting a
 * result.
 */
#include "view/popup/PopupUnlockPlaylist.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/GameMode.h"
#include "classes/playlist/PlaylistManager.h"
#include "utils/BackKeyStack.h"
#include "view/Tooltip.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PopupUnlockPlaylistTest : public test::WayInWorld {
  protected:
    // The base set-up goes first because catalogue() needs its fake transport and frame loop. The
    // two static managers are cleared here and again in TearDown, so no playlist or game data
    // passes from test to test.
    void SetUp() override {
        test::WayInWorld::SetUp();
        PlaylistManager::reset();
        GameMode::reset();
        catalogue(false);
    }
    void TearDown() override {
        PlaylistManager::reset();
        GameMode::reset();
        test::WayInWorld::TearDown();
    }
    // The catalogue with playlist 7 locked, or unlocked.
    void catalogue(bool unlocked) {
        // Only the list that names the playlist differs: "unlocked" or "jukebox". The prices stay
        // the same, 30 coins first and 3 tokens second, which makes btnUnlock(0) the coin button
        // and btnUnlock(1) the token button.
        std::string list = unlocked ? R"("unlocked":[{"playlistId":"7","nbFree":2}])"
                                    : R"("jukebox":[{"playlistId":"7"}])";
        PlaylistManager::load();
        http.replyHttp("getmusic/playlists",
                       R"({"maintenance":0,"ts":1700000000,"playlists":[{"id":"7",)"
                       R"("playlistLbl":"<i>Disco</i>","imgUrl":"","pricingProfile":"STD"}],)" +
                           list +
                           R"(,"pricing":{"STD":[{"id":"P1","cur":"COIN","amount":30,"lbl":)"
                           R"("COINS"},{"id":"P2","cur":"TOKEN","amount":3,"lbl":"TOKENS"}]}})");
        frame();
    }
    // The default of 1 token is below the price of 3 on purpose for the checks: it shows that the
    // token button stays active even when the balance is short.
    std::shared_ptr<PopupUnlockPlaylist> openUnlock(int coins, int tokens = 1) {
        Player::me()->nbCoins = coins;
        Player::me()->nbTokens = tokens;
        auto popup = PopupUnlockPlaylist::create("7");
        open(popup, PopupUnlockPlaylist::ID);
        return popup;
    }
    static bool active(const std::shared_ptr<rt::MovieClip>& button) {
        return button->currentLabel() != "INACTIVE";
    }
};

// The label carries markup characters, and they must appear in the title as typed instead of being
// read as formatting.
TEST_F(PopupUnlockPlaylistTest, TheTitleShowsTheServersLabelAsText) {
    auto popup = openUnlock(100);
    EXPECT_EQ(popup->txtTitle()->text(),
              Texts::get("POPUP_UNLOCK_PLAYLISTS_TITLE", "<i>Disco</i>"));
}

TEST_F(PopupUnlockPlaylistTest, ACoinPriceAboveTheBalanceIsInactiveWithWhatIsMissing) {
    // The limit is inclusive: 30 coins pay a price of 30, while 29 are one short and turn the
    // button inactive.
    const struct {
        int coins;
        bool active;
    } cases[] = {{30, true}, {29, false}, {0, false}, {100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coins);
        auto popup = openUnlock(c.coins);
        auto coin = popup->btnUnlock(0);
        EXPECT_EQ(active(coin), c.active);
        EXPECT_EQ(coin->findChild<rt::TextField>("tf")->textColor(),
                  c.active ? PopupUnlockPlaylist::PRICE_COLOR : PopupUnlockPlaylist::MISSING_COLOR);
        EXPECT_EQ(Tooltip::textIdOf(coin), c.active ? "" : "NEED_MORE_COINS");
        // A token price is never disabled here.
        EXPECT_TRUE(active(popup->btnUnlock(1)));
        PopupManager::closeAll();
        settle(500);
    }
}

TEST_F(PopupUnlockPlaylistTest, RaisedCoinsMakeThePriceActiveAgain) {
    auto popup = openUnlock(10);
    ASSERT_FALSE(active(popup->btnUnlock(0)));
    Player::me()->nbCoins = 30;
    // Writing nbCoins notifies nobody; the open popup looks at the balance again on this signal.
    Player::updated().dispatch();
    EXPECT_TRUE(active(popup->btnUnlock(0)));
    EXPECT_EQ(popup->btnUnlock(0)->findChild<rt::TextField>("tf")->textColor(),
              PopupUnlockPlaylist::PRICE_COLOR);
}

TEST_F(PopupUnlockPlaylistTest, AnInactivePriceSendsNoUnlock) {
    auto popup = openUnlock(5);
    click(popup->btnUnlock(0));
    frame();
    EXPECT_LT(http.findRequest("unlockPlaylist"), 0);
}

TEST_F(PopupUnlockPlaylistTest, TheUnlockStartsTheGameOnceTheCatalogueListsItUnlocked) {
    auto popup = openUnlock(100);
    click(popup->btnUnlock(0));
    frame();
    ASSERT_GE(http.findRequest("unlockPlaylist"), 0);
    http.replyHttp("unlockPlaylist", R"({"success":false})");
    frame();
    // A reload that still lists it locked leaves the popup open.
    catalogue(false);
    EXPECT_TRUE(results.empty());
    // After the refused unlock the same button must work again, without the popup being reopened.
    click(popup->btnUnlock(0));
    frame();
    http.replyHttp("unlockPlaylist", R"({"success":true})");
    frame();
    http.replyHttp("getmusic/playlists", "");
    catalogue(true);
    // The popup says what the unlock took before the game's way in goes on.
    EXPECT_EQ(popup->txtTitle()->text(), Texts::get("POPUP_UNLOCK_DONE_COIN", 30));
    EXPECT_TRUE(results.empty());
    // The wait has to outlast the confirmation. Until then results stays empty, and afterwards it
    // holds exactly one entry.
    settle(PopupUnlockPlaylist::CONFIRM_MS + 500);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "[]");
    ASSERT_TRUE(GameMode::gameData());
    EXPECT_EQ(GameMode::gameData()->playlistId(), "7");
}

TEST_F(PopupUnlockPlaylistTest, CloseAndBackKeyGiveNull) {
    for (int back = 0; back < 2; ++back) {
        results.clear();
        auto popup = openUnlock(100);
        if (back) {
            BackKeyStack::call();
        } else {
            click(popup->btnClose());
        }
        settle(500);
        ASSERT_EQ(results.size(), 1u);
        // A dismissed popup answers with one null value, "[null]", while a completed unlock
        // answers with no value, "[]". An opener can tell the two apart by this.
        EXPECT_EQ(results[0], "[null]");
    }
}

}  // namespace
}  // namespace velto
