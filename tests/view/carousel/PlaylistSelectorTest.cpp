/*
 * The tests feed PlaylistManager a catalogue through the fake service, call update() on the
 * selector and inspect the cards, strips, buttons and HUD items that result. Nothing is built
 * until catalogue() has loaded the data and update() has run, so nearly every test starts with
 * those two calls in that order. The manager, game mode, stream player and device type are shared
 * static state, which the fixture puts back around each test. Clicks that would open another view
 * are noted by name in seen.
 */
#include "view/carousel/PlaylistSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/GameMode.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "support/RecordingPage.h"
#include "support/WayInRecorder.h"
#include "utils/Device.h"
#include "view/HUD/HUDCredits.h"
#include "view/game/EqualizerPlaylists.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

constexpr double NOW = 1'700'000'000;

// The selector over a catalogue that the fake service answers.
class PlaylistSelectorTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        PlaylistManager::reset();
        // A constant in place of the random source makes whatever the manager draws from it
        // repeatable.
        PlaylistManager::setRandom([] { return 0.0; });
        GameMode::reset();
        StreamPlayer::resetForTests();
        test::WayInRecorder::install(seen);
        selector = PlaylistSelector::create();
        // This is the middle of the 800 by 480 screen, so selector coordinates differ from stage
        // coordinates by 400 and 240.
        selector->setPosition(400, 240);
        stage->addChild(selector);
    }
    void TearDown() override {
        // Some tests dispose the selector themselves, so dispose() has to bear a second call. It
        // comes before the resets because it still works with the HUD and the stream player.
        selector->dispose();
        Device::type = Device::TYPE_DESKTOP;
        PlaylistManager::reset();
        GameMode::reset();
        StreamPlayer::resetForTests();
        WayInWorld::TearDown();
    }
    // Builds one playlist entry as JSON with its id as a string: info(2) gives id "2" and the
    // label "Hits 2".
    static std::string info(int id) {
        return R"({"id":")" + std::to_string(id) + R"(","playlistLbl":"Hits )" +
               std::to_string(id) + R"(","pricingProfile":"STD"})";
    }
    // n playlists, the first featured, the others in the jukebox, and the given extra lists.
    void catalogue(int n, const std::string& extra = "") {
        std::string playlists, jukebox;
        for (int i = 1; i <= n; ++i) {
            playlists += (i > 1 ? "," : "") + info(i);
            if (i > 1) {
                // The jukebox starts at playlist 2, so its first comma comes before playlist 3,
                // one later than in the playlists. With n = 3 it lists 2 and 3.
                jukebox += std::string(i > 2 ? "," : "") + R"({"playlistId":")" +
                           std::to_string(i) + R"("})";
            }
        }
        // An empty catalogue must not feature playlist 1, which would not exist.
        std::string featured = n > 0 ? R"([{"playlistId":"1","nbFree":2}])" : "[]";
        // The load has to come first, as the reply answers the request it makes. The extra text
        // goes in directly after the jukebox array, so it must begin with its own comma.
        PlaylistManager::load();
        http.replyHttp("getmusic/playlists", R"({"ts":)" + rt::Value(NOW).toJson() +
                                                 R"(,"playlists":[)" + playlists +
                                                 R"(],"featured":)" + featured + R"(,"jukebox":[)" +
                                                 jukebox + "]" + extra + "}");
        settle(50);
    }
    static std::vector<std::string> types(const std::vector<std::shared_ptr<PlaylistView2>>& cs) {
        std::vector<std::string> out;
        for (const auto& c : cs) {
            out.push_back(c->data()->type);
        }
        return out;
    }

    std::vector<std::string> seen;
    std::shared_ptr<PlaylistSelector> selector;
};

TEST_F(PlaylistSelectorTest, TheStripsHoldTheCatalogueAndThePseudoEntries) {
    // Playlist 1 is featured and fills the top strip; the others land in the bottom strip as
    // locked cards. With three playlists that makes two locked cards, followed by the ALL entry,
    // which remains even when the catalogue is empty.
    const struct {
        const char* name;
        int playlists;
        bool privateInJukebox;
        std::vector<std::string> top;
        std::vector<std::string> bottom;
    } cases[] = {
        {"catalogue", 3, false, {"FEATURED"}, {"LOCKED", "LOCKED", "ALL"}},
        {"private games first", 3, true, {"FEATURED"}, {"PRIVATE", "LOCKED", "LOCKED", "ALL"}},
        {"empty catalogue", 0, false, {}, {"ALL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same selector serves each case, so the previous catalogue is cleared before the next
        // one is loaded.
        PlaylistManager::reset();
        Config::setValue("PRIVATE_GAME_IN_JUKEBOX", c.privateInJukebox);
        catalogue(c.playlists);
        selector->update();
        EXPECT_EQ(types(selector->topCards()), c.top);
        EXPECT_EQ(types(selector->bottomCards()), c.bottom);
        const auto& bottom = selector->bottomCards();
        for (std::size_t k = 0; k < bottom.size(); ++k) {
            // The cards stand 200 apart from 100 on: 100, 300, 500 and so on.
            EXPECT_EQ(bottom[k]->x(), 100 + 200 * static_cast<double>(k));
        }
        // The pseudo-entries carry a playlist of one blank label.
        EXPECT_EQ(bottom.back()->data()->playlist->playlistLbl, " ");
        EXPECT_TRUE(selector->topStrip()->visible());
        EXPECT_TRUE(selector->btnAll()->visible());
    }
}

TEST_F(PlaylistSelectorTest, InMaintenanceOnlyTheMessageShows) {
    catalogue(3, R"(,"maintenance":5)");
    selector->update();
    EXPECT_TRUE(selector->topCards().empty());
    EXPECT_TRUE(selector->bottomCards().empty());
    EXPECT_FALSE(selector->topStrip()->visible());
    EXPECT_FALSE(selector->bottomStrip()->visible());
    EXPECT_FALSE(selector->btnAll()->visible());
    EXPECT_FALSE(selector->btnPrivate()->visible());
    // The message must contain the 5 that the service sent as its maintenance value.
    EXPECT_NE(selector->txtMaintenance()->text().find("5"), std::string::npos);
}

TEST_F(PlaylistSelectorTest, TheCreditsAndCoinsStandInTheSelectorUntilItGoes) {
    auto credits = ui->hudItems().at("credits");
    auto tokens = std::dynamic_pointer_cast<HUDCredits>(credits);
    ASSERT_TRUE(tokens);
    auto coins = ui->hudItems().at("coins");
    // The original parent is remembered so that the maintenance update can be shown to leave the
    // credits where they were.
    auto header = credits->parent();
    // A first update in maintenance leaves them in the header.
    catalogue(3, R"(,"maintenance":5)");
    selector->update();
    EXPECT_EQ(credits->parent(), header);
    // The maintenance answer is cleared before a normal catalogue is loaded, and only the update
    // after that moves the two items.
    PlaylistManager::reset();
    catalogue(3);
    selector->update();
    EXPECT_EQ(credits->parent(), selector->containerHud().get());
    EXPECT_EQ(coins->parent(), selector->containerHud().get());
    // Side by side, the coins starting where the credits' zone ends.
    EXPECT_EQ(coins->x(), 110 + PlaylistSelector::HUD_GAP);
    // The next-token countdown neither ticks nor shows in the selector's bar.
    EXPECT_FALSE(tokens->isCountingDown());
    EXPECT_FALSE(tokens->countDown()->visible());
    selector->dispose();
    // Disposing hands both items back from the selector's bar, and the countdown that was held
    // there runs again.
    EXPECT_TRUE(tokens->isCountingDown());
    EXPECT_NE(credits->parent(), selector->containerHud().get());
    EXPECT_NE(coins->parent(), selector->containerHud().get());
}

TEST_F(PlaylistSelectorTest, EveryUpdateBuildsNewCardsAndDropsTheOldOnes) {
    catalogue(3);
    selector->update();
    // Holding the old card keeps it alive, so its address cannot be reused by a new one and its
    // missing parent can still be checked.
    auto old = selector->bottomCards().front();
    selector->update();
    EXPECT_NE(selector->bottomCards().front(), old);
    EXPECT_EQ(old->parent(), nullptr);
    // Two locked cards and ALL: a rebuild that only added cards would give six.
    EXPECT_EQ(selector->bottomCards().size(), 3u);
}

TEST_F(PlaylistSelectorTest, TheButtonsOpenTheListAndThePrivateGames) {
    catalogue(3);
    selector->update();
    click(selector->btnAll());
    EXPECT_EQ(seen, std::vector<std::string>{"all"});
    // The pseudo-card goes the same way through the catalogue's action.
    click(selector->bottomCards().back()->btnAction());
    EXPECT_EQ(seen, (std::vector<std::string>{"all", "all"}));
    // Both settings are switched on just before the private games button is clicked; the clicks on
    // the list come before them.
    Config::setValue("CAN_PLAY", true);
    Config::setValue("PRIVATE_GAMES", true);
    click(selector->btnPrivate());
    EXPECT_EQ(seen, (std::vector<std::string>{"all", "all", "friends"}));
}

// On desktop the strips page through their arrows; on mobile they drag, and only the cards
// near the screen show, the others once a drag brings them near.
TEST_F(PlaylistSelectorTest, OnMobileADragBringsFarCardsIntoView) {
    // The device type is set before update(), so that the strips are built for dragging.
    Device::type = Device::TYPE_MOBILE;
    catalogue(12);
    selector->update();
    const auto& cards = selector->bottomCards();
    // Of the twelve playlists one is featured, which leaves eleven for the jukebox; ALL makes it
    // twelve cards again.
    ASSERT_EQ(cards.size(), 12u);
    // The strip's left edge is the screen's: x 100 + 200 k.
    EXPECT_TRUE(cards[3]->visible());
    // Card 4 stands at 900, beyond the screen's right edge at 800, while card 3 at 700 is still on
    // it.
    EXPECT_FALSE(cards[4]->visible());
    EXPECT_FALSE(cards[11]->previewOk());
    EXPECT_TRUE(selector->bottomScroll().started());
    stage->pointerDown(700, 340);
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 60 drag the strip 600 to the left, the width of three cards. Card 6 then
        // comes from 1300 to about 700, and card 0 ends far off the left edge. A frame runs after
        // each step so that the strip can follow.
        stage->pointerMove(700 - 60 * i, 340);
        frame();
    }
    stage->pointerUp(100, 340);
    EXPECT_TRUE(selector->bottomScroll().hasMoved());
    EXPECT_TRUE(cards[6]->visible());
    EXPECT_FALSE(cards[0]->visible());
}

TEST_F(PlaylistSelectorTest, OnDesktopEveryCardShowsAndTheStripsWaitForTheirArrows) {
    catalogue(12);
    selector->update();
    for (const auto& card : selector->bottomCards()) {
        EXPECT_TRUE(card->visible());
    }
    // On desktop the drag scrolling is not started, and cards beyond the screen stay visible
    // because no drag would bring them back.
    EXPECT_FALSE(selector->bottomScroll().started());
    auto right = selector->bottomStrip()->findChild<rt::MovieClip>("rightArrow");
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(right->x(), 830);
    // A page button, drawn inside the screen's edge.
    EXPECT_EQ(right->currentLabel(), "OUT");
    // The arrow's origin at 830 lies past the edge, so its drawing has to reach back to the left;
    // the bounds on the stage prove that it ends by 800.
    EXPECT_LE(right->getBounds(stage.get()).right(), 800);
}

TEST_F(PlaylistSelectorTest, DisposingResetsTheExtractPlayerAndStopsTheVisualiser) {
    catalogue(3);
    selector->update();
    ASSERT_TRUE(selector->visualiser());
    EXPECT_EQ(selector->visualiser()->parent()->name(), "container_equalizer");
    EXPECT_TRUE(std::dynamic_pointer_cast<EqualizerPlaylists>(selector->visualiser()->equalizer()));
    ExtractSource s;
    // A single source with a preview address is enough for the player to have a current track.
    s.previewData = "http://cdn.test/a.mp3";
    StreamPlayer::setPlayList(std::vector<ExtractSource>{s});
    StreamPlayer::play();
    ASSERT_TRUE(StreamPlayer::isPlaying());
    // Playback and drawing are confirmed first; otherwise the checks after dispose() would also
    // pass if nothing had ever started.
    EXPECT_TRUE(selector->visualiser()->isDrawing());
    selector->dispose();
    EXPECT_FALSE(selector->visualiser()->isDrawing());
    EXPECT_EQ(StreamPlayer::currentTrack(), nullptr);
    EXPECT_TRUE(selector->bottomCards().empty());
}

}  // namespace
}  // namespace velto
