/*
 * Walks from the home page into a game by taps and keys and checks what the player sees on the
 * way. Each test first tells the server through control() which wallet or private game to hold and
 * only then enters as a guest, so the profile shown in the header already carries those numbers.
 * Changes are awaited with runUntil before they are read, because they come some frames after the
 * tap that caused them. The tests look at the results through the static accessors of Interface,
 * GameMode, LiveGame and PlaylistManager.
 */
#include <gtest/gtest.h>

#include <string>

#include "classes/GameMode.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/playlist/PlaylistEntry.h"
#include "classes/playlist/PlaylistManager.h"
#include "support/ApplicationTest.h"
#include "utils/Texts.h"
#include "view/HUD/HUDCoins.h"
#include "view/HUD/HUDCredits.h"
#include "view/HUD/HUDXP.h"
#include "view/Interface.h"
#include "view/carousel/PlaylistView2.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/popup/PopupJoinPrivateGame.h"
#include "view/popup/PopupNoCredit.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupUnlockPlaylist.h"

namespace velto {
namespace {

// The header, the out-of-credits offer and the code entry against the development server,
// driven by taps and keys.
class WayInPopupsE2ETest : public test::ApplicationTest {
  protected:
    // The scripted mode is set here, after the base fixture is up and before a test body signs in.
    void SetUp() override {
        ApplicationTest::SetUp();
        control(R"({"gameMode":"scripted"})");
    }
    // Header items sit in one map under string keys, so the caller names both the key and the
    // type. An unknown key throws from at(). A wrong type gives a null pointer, which the tests
    // would dereference at once, so T has to match the key.
    template <class T>
    static std::shared_ptr<T> hud(const std::string& key) {
        return std::dynamic_pointer_cast<T>(Interface::instance()->hudItems().at(key));
    }
    // Only the direct parent counts: an item that exists but hangs under another container gives
    // false.
    static bool inHeader(const std::string& key) {
        auto* ui = Interface::instance();
        return ui->hudItems().at(key)->parent() == ui->container_header().get();
    }
};

TEST_F(WayInPopupsE2ETest, TheHeaderShowsTheProfilesTokensCoinsAndLevel) {
    control(R"({"credits":{"tokens":7,"coins":55}})");
    guestToHome();
    // The coin text is the sign that the profile has arrived; the other items are then read
    // without a further wait.
    ASSERT_TRUE(runUntil([] { return hud<HUDCoins>("coins")->tf()->text() == "55"; })) << logTail();
    EXPECT_EQ(hud<HUDCredits>("credits")->tf()->text(), "7");
    // control() sets no level, so the expected text is taken from the player object and not from a
    // fixed number.
    EXPECT_EQ(hud<HUDXP>("xp")->txtLevel()->text(), std::to_string(Player::me()->level));
    EXPECT_EQ(hud<HUDXP>("xp")->alpha(), 1);
    for (const char* key : {"credits", "coins", "xp"}) {
        EXPECT_TRUE(inHeader(key)) << key;
    }
}

TEST_F(WayInPopupsE2ETest, ARunWithNoTokensGetsTheOutOfCreditsOffer) {
    control(R"({"credits":{"tokens":0,"coins":0}})");
    guestToHome();
    ASSERT_TRUE(runUntil([] { return hud<HUDCredits>("credits")->tf()->text() == "0"; }));
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    // A card that costs a token: no free games left on it.
    std::shared_ptr<PlaylistView2> paying;
    for (const auto& card : chooser->cards()) {
        const auto& entry = card->data();
        bool playable = entry->type == PlaylistEntry::OPENED ||
                        entry->type == PlaylistEntry::FEATURED ||
                        entry->type == PlaylistEntry::TEMP;
        // Locked cards are left out because their button leads to the unlock popup instead.
        // Testing !paying keeps the first match, so a later card cannot replace it.
        if (!paying && playable && !entry->hasFreeGames()) {
            paying = card;
        }
    }
    ASSERT_TRUE(paying) << "no card costs a token";
    tap(paying->btnAction());
    ASSERT_TRUE(runUntil([] { return hasPopup(PopupNoCredit::ID); })) << logTail();
    rest();
    auto offer = popupOf<PopupNoCredit>(PopupNoCredit::ID);
    EXPECT_EQ(offer->currentLabel(), "TOKEN");
    EXPECT_EQ(offer->txtTitle()->text(), Texts::get("POPUP_NO_CREDIT_TITLE"));
    tap(offer->btnClose());
    EXPECT_TRUE(runUntil([] { return !hasPopup(PopupNoCredit::ID); }));
}

// The same entry popup is driven twice, with the refused code first. That pass must leave no game
// data, so the data found after the second code can only come from the accepted one.
TEST_F(WayInPopupsE2ETest, ATypedCodeIsRefusedOrJoinsThePrivateGame) {
    control(R"({"privateGame":{"code":"BOOGIE","playlistLbl":"Rock"}})");
    guestToHome();
    for (const char* code : {"nope", "boogie"}) {
        SCOPED_TRACE(code);
        GameMode::joinPrivateGame(std::nullopt, "privateGamePopup", false);
        ASSERT_TRUE(runUntil([] { return hasPopup(PopupJoinPrivateGame::ID); }));
        rest();
        auto entry = popupOf<PopupJoinPrivateGame>(PopupJoinPrivateGame::ID);
        tap(entry->txtCode());
        typeText(code);
        confirmEntry(entry->btnOk());
        if (std::string(code) == "nope") {
            // A refusal keeps the popup open and only changes the tip, so the text is what has to
            // be awaited here.
            ASSERT_TRUE(runUntil([entry] {
                return entry->txtTip()->text() ==
                       Texts::get("POPUP_JOIN_PRIVATE_GAME_UNKNOWN_NSID");
            })) << logTail();
            EXPECT_TRUE(entry->btnOk()->visible());
            // The back key puts the on-screen keyboard away, then closes the entry.
            for (int i = 0; i < 3 && hasPopup(PopupJoinPrivateGame::ID); ++i) {
                back();
                rest();
            }
            ASSERT_FALSE(hasPopup(PopupJoinPrivateGame::ID));
            EXPECT_FALSE(GameMode::gameData());
        } else {
            ASSERT_TRUE(runUntil([] { return !hasPopup(PopupJoinPrivateGame::ID); }))
                << entry->txtCode()->text() << logTail();
            ASSERT_TRUE(GameMode::gameData());
            EXPECT_EQ(GameMode::gameData()->mode(), "PRIVATE");
            // Typed as "boogie", yet the game holds the code in capitals, as the server was given
            // it.
            EXPECT_EQ(GameMode::gameData()->privateId().value_or(""), "BOOGIE");
        }
    }
}

// A locked playlist of the chooser bought with coins: the wallet pays, the header shows what
// is left, and the playlist, unlocked, goes on to a game through the nickname entry.
TEST_F(WayInPopupsE2ETest, ALockedPlaylistBoughtWithCoinsLowersTheBalanceAndPlays) {
    // Fixed amounts let the test work out the balance after the purchase and check that the tokens
    // stay as they were.
    control(R"({"credits":{"tokens":7,"coins":55}})");
    guestToHome();
    ASSERT_TRUE(runUntil([] { return hud<HUDCoins>("coins")->tf()->text() == "55"; })) << logTail();
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    std::shared_ptr<PlaylistView2> locked;
    for (const auto& card : chooser->cards()) {
        if (!locked && card->data()->type == PlaylistEntry::LOCKED) {
            locked = card;
        }
    }
    ASSERT_TRUE(locked) << "the chooser offers no locked playlist";
    // Copied before the purchase, because the id is needed twice afterwards: to find the entry
    // again and to recognise the playlist of the game.
    const std::string playlistId = locked->data()->playlist->id;
    // The card asks what the unlock asks: the first option's coins, not a flag of 1.
    const auto& options = PlaylistManager::pricing()->at(locked->data()->playlist->pricingProfile);
    auto icon = locked->btnAction()->findChild<rt::MovieClip>("icon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->visible());
    EXPECT_EQ(icon->currentLabel(), options.front().cur);
    EXPECT_EQ(icon->findChild<rt::TextField>("tf")->text(),
              rt::Value::numberToString(options.front().amount));
    tap(locked->btnAction());
    ASSERT_TRUE(runUntil([] { return hasPopup(PopupUnlockPlaylist::ID); })) << logTail();
    rest();
    auto unlock = popupOf<PopupUnlockPlaylist>(PopupUnlockPlaylist::ID);
    const PricingOption* coins = unlock->option(0);
    ASSERT_TRUE(coins);
    ASSERT_EQ(coins->cur, "COIN");
    // Keeps the price within the wallet, so the subtraction below cannot go under zero.
    ASSERT_LE(coins->amount, 55);
    tap(unlock->btnUnlock(0));

    // A price of 20 coins, for instance, would leave "35". The cast to int keeps decimals out of
    // the text.
    const std::string left = std::to_string(55 - static_cast<int>(coins->amount));
    ASSERT_TRUE(runUntil([&left] { return hud<HUDCoins>("coins")->tf()->text() == left; }))
        << hud<HUDCoins>("coins")->tf()->text() << logTail();
    // Before the game starts the popup says what was spent.
    const std::string spent = Texts::get("POPUP_UNLOCK_DONE_COIN", coins->amount);
    // The wait also ends when the popup has closed, so a purchase that never shows the message
    // fails at the comparison below instead of using up the whole wait.
    ASSERT_TRUE(runUntil([&] {
        return !hasPopup(PopupUnlockPlaylist::ID) || unlock->txtTitle()->text() == spent;
    })) << logTail();
    EXPECT_EQ(unlock->txtTitle()->text(), spent);
    EXPECT_EQ(hud<HUDCredits>("credits")->tf()->text(), "7");
    ASSERT_TRUE(runUntil([] { return !hasPopup(PopupUnlockPlaylist::ID); })) << logTail();
    // Looked up afresh, to see the type the playlist has after the purchase rather than the one
    // its card was built with.
    auto entry = PlaylistManager::findBestPlaylistData(playlistId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, PlaylistEntry::UNLOCKED);

    // The way into the game goes on with the bought playlist.
    ASSERT_TRUE(runUntil([] {
        return hasPopup("popup_save_pseudo") || hasPopup("popup_network") || LiveGame::instance();
    })) << logTail();
    passNetworkCheck();
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo"); })) << logTail();
    rest();
    auto nickname = popupOf<PopupSavePseudo>("popup_save_pseudo");
    tap(nickname->txtPseudo());
    rest(10);
    typeText("buyer");
    confirmEntry(nickname->btnOK());
    // Both conditions are needed: the game object must exist and its page must be the current one.
    ASSERT_TRUE(runUntil([] {
        return LiveGame::instance() && Navigation::currentPageName() == "game";
    })) << logTail();
    ASSERT_TRUE(GameMode::gameData());
    EXPECT_EQ(GameMode::gameData()->playlistId(), playlistId);
}

}  // namespace
}  // namespace velto
