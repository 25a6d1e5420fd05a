/*
 * Tests the playlist chooser from opening to closing. PlaylistManager fetches the catalogue, the
 * popup turns it into cards, and a player update or a scheduled reload renews them. A test opens
 * the chooser, answers getmusic/playlists and settles before it looks at the cards.
 * PlaylistManager, GameMode and StreamPlayer hold static state that outlives a popup, so the
 * fixture resets it around each test.
 */
#include "view/popup/PopupPlaylists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/GameMode.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "support/RecordingPage.h"
#include "support/WayInRecorder.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// Catalogue times are in seconds: the server's ts and the programming windows are both built from
// this value, while the clock is advanced in milliseconds.
constexpr double NOW = 1'700'000'000;

class PopupPlaylistsTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        PlaylistManager::reset();
        // A constant 0.0 makes any random choice in the manager come out the same on every run.
        PlaylistManager::setRandom([] { return 0.0; });
        GameMode::reset();
        Player::me()->setPseudo("Bob");
        // The recorder is in place before anything is clicked, and the home page is registered
        // before Navigation goes to it.
        test::WayInRecorder::install(seen);
        test::RecordingPage::registerAs("home", pages);
        Navigation::go("home");
    }
    void TearDown() override {
        StreamPlayer::resetForTests();
        PlaylistManager::reset();
        GameMode::reset();
        WayInWorld::TearDown();
    }
    static std::string info(const std::string& id) {
        return R"({"id":")" + id + R"(","playlistLbl":"Hits )" + id +
               R"(","pricingProfile":"STD"})";
    }
    // Uses the JSON writer so that a time enters the catalogue text in a form the parser takes as
    // a number.
    static std::string num(double v) { return rt::Value(v).toJson(); }
    // Playlist 1 is featured with two free games, and 2 to 4 form the jukebox. `extra` lands right
    // after the jukebox array, so it must begin with a comma and hold complete members.
    std::string catalogue(const std::string& extra = "") {
        return R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("1") + "," + info("2") + "," +
               info("3") + "," + info("4") +
               R"(],"featured":[{"playlistId":"1","nbFree":2}],"jukebox":[{"playlistId":"2"},)" +
               R"({"playlistId":"3"},{"playlistId":"4"}])" + extra + "}";
    }
    std::shared_ptr<PopupPlaylists> openChooser() {
        auto popup = PopupPlaylists::create();
        open(popup, "popup_gamemodes");
        return popup;
    }
    // Gives each card as "type:title" in display order, so one comparison covers kind, text and
    // sequence.
    static std::vector<std::string> titles(const PopupPlaylists& p) {
        std::vector<std::string> out;
        for (const auto& card : p.cards()) {
            out.push_back(card->data()->type + ":" + card->txtTitle()->text());
        }
        return out;
    }

    std::vector<std::string> seen;
    std::vector<std::string> pages;
};

TEST_F(PopupPlaylistsTest, OpeningLoadsTheCatalogueUnderTheSpinnerAndShowsItsCards) {
    auto popup = openChooser();
    EXPECT_TRUE(ui->isWaiting());
    EXPECT_TRUE(popup->cards().empty());
    http.replyHttp("getmusic/playlists", catalogue());
    settle(50);
    EXPECT_FALSE(ui->isWaiting());
    // Four playlists give five cards: the featured one, the jukebox ones as LOCKED in catalogue
    // order, then an ALL card whose title is a single space.
    EXPECT_EQ(titles(*popup),
              (std::vector<std::string>{"FEATURED:Hits 1", "LOCKED:Hits 2", "LOCKED:Hits 3",
                                        "LOCKED:Hits 4", "ALL: "}));
    auto cards = popup->cards();
    EXPECT_EQ(Tools::buttonRecord(cards[0]->btnAction())->text, "FREE!");
    EXPECT_EQ(Tools::buttonRecord(cards[4]->btnAction())->text, "ALL_PLAYLISTS");
    // Each strip places its cards from x 100, 200 apart.
    const auto& selector = *popup->selector();
    EXPECT_EQ(selector.topCards().front()->x(), 100);
    for (std::size_t k = 0; k < selector.bottomCards().size(); ++k) {
        EXPECT_EQ(selector.bottomCards()[k]->x(), 100 + 200 * static_cast<double>(k));
    }
    click(cards[4]->btnAction());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "all"), seen.end());
    click(cards[0]->btnAction());
    ASSERT_TRUE(GameMode::gameData());
    EXPECT_EQ(GameMode::gameData()->playlistId(), "1");
    // Neither opening the full list nor choosing a playlist makes the chooser report a result.
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupPlaylistsTest, AProfileChangeRebuildsTheCards) {
    auto popup = openChooser();
    http.replyHttp("getmusic/playlists", catalogue());
    settle(50);
    // Holding the old card keeps it alive, so its address cannot be reused and the comparison with
    // the new card is sound.
    auto first = popup->cards().front();
    Player::updated().dispatch();
    ASSERT_EQ(popup->cards().size(), 5u);
    EXPECT_NE(popup->cards().front(), first);
    EXPECT_EQ(first->parent(), nullptr);
}

TEST_F(PopupPlaylistsTest, AChangeOfTokensRebuildsTheCardsAndStopsAPlayingPreview) {
    auto popup = openChooser();
    std::string withExtracts = catalogue();
    const std::string from = R"("playlistLbl":"Hits 2",)";
    // Puts an extract right after the label of playlist 2. The searched text must match what info
    // writes; otherwise find gives npos and replace throws.
    withExtracts.replace(withExtracts.find(from), from.size(),
                         from + R"("extracts":[{"previewData":"http://cdn.test/2.mp3"}],)");
    http.replyHttp("getmusic/playlists", withExtracts);
    settle(50);
    // Index 1 is playlist 2, the one given an extract, because the featured card comes first.
    auto card = popup->cards()[1];
    click(card->btnOver());
    ASSERT_TRUE(card->isPlaying());
    ASSERT_TRUE(StreamPlayer::isPlaying());
    Player::me()->nbTokens = 3;
    // The rebuild has to stop the sound as well: the playing card is detached, and its successor
    // starts out silent.
    Player::updated().dispatch();
    EXPECT_FALSE(StreamPlayer::isPlaying());
    EXPECT_EQ(card->parent(), nullptr);
    EXPECT_NE(popup->cards()[1], card);
    EXPECT_FALSE(popup->cards()[1]->isPlaying());
}

TEST_F(PopupPlaylistsTest, InMaintenanceItShowsTheMessageAndAsksAgainLater) {
    auto popup = openChooser();
    // The playlists are still in this reply, so the empty card list below comes from the
    // maintenance flag.
    http.replyHttp("getmusic/playlists", catalogue(R"(,"maintenance":1)"));
    settle(50);
    EXPECT_TRUE(popup->cards().empty());
    EXPECT_FALSE(popup->selector()->txtMaintenance()->text().empty());
    ASSERT_GT(PlaylistManager::nextLoadTs(), 0);
    // Without this, findRequest could match an earlier load instead of the one expected after the
    // delay.
    http.pending.clear();
    clock.advance(PlaylistManager::MAINTENANCE_RELOAD_MS + 1000);
    settle(50);
    EXPECT_GE(http.findRequest("getmusic/playlists"), 0);
    EXPECT_TRUE(results.empty());
}

TEST_F(PopupPlaylistsTest, ALoadFailureOpensTheErrorBoxAndClosesWithNull) {
    openChooser();
    http.replyHttp("getmusic/playlists", "oops", 500);
    settle(100);
    // The chooser closes itself with null and leaves the message to a separate error popup.
    EXPECT_EQ(results, std::vector<std::string>{"[null]"});
    EXPECT_TRUE(PopupManager::isOpened("load_playlists_error"));
    EXPECT_FALSE(ui->isWaiting());
}

TEST_F(PopupPlaylistsTest, CloseGivesNullTheBackKeyNothingAndNoReloadFiresAfterwards) {
    const struct {
        const char* how;
        const char* result;
    } cases[] = {{"close", "[null]"}, {"back", "[]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        results.clear();
        // Lets the second case start without the catalogue and reload time left by the first.
        PlaylistManager::reset();
        auto popup = openChooser();
        // A window opens in a minute: the chooser would fetch again then.
        http.replyHttp("getmusic/playlists",
                       catalogue(R"(,"programming":[{"playlistId":"4","tStart":)" + num(NOW + 60) +
                                 R"(,"tEnd":)" + num(NOW + 600) + "}]"));
        settle(50);
        ASSERT_GT(PlaylistManager::nextLoadTs(), 0);
        if (std::string(c.how) == "close") {
            click(popup->btnClose());
        } else {
            Main::callButtonBackHandler();
        }
        EXPECT_EQ(results, std::vector<std::string>{c.result});
        settle(500);
        EXPECT_TRUE(popup->cards().empty());
        http.pending.clear();
        // Two minutes go well past the window's start at 60 seconds, so a reload that survived
        // closing would show up as a request.
        clock.advance(120000);
        settle(50);
        EXPECT_LT(http.findRequest("getmusic/playlists"), 0);
    }
}

}  // namespace
}  // namespace velto
