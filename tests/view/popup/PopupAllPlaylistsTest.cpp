/*
 * Drives the full playlist list as a player would: it opens the popup, answers its two requests,
 * then filters, scrolls and chooses rows. The rows can be checked only after both replies, the
 * catalogue first and the full list second, so nearly every test starts by opening the list and
 * answering them. Choosing a row shows a card, whose action button leaves a line in a recorder
 * instead of starting a game. The managers are static, so they are reset before and after each
 * test.
 */
#include "view/popup/PopupAllPlaylists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/GameMode.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "support/WayInRecorder.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

constexpr double NOW = 1'700'000'000;

class PopupAllPlaylistsTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        PlaylistManager::reset();
        PlaylistManager::setRandom([] { return 0.0; });
        GameMode::reset();
        StreamPlayer::resetForTests();
        // The recorder adds a line to `seen` for each action a card asks for, such as unlock:4, or
        // unlock:4:private in private mode.
        test::WayInRecorder::install(seen);
    }
    void TearDown() override {
        PopupManager::closeAll();
        PlaylistManager::reset();
        GameMode::reset();
        StreamPlayer::resetForTests();
        WayInWorld::TearDown();
    }
    static std::string info(const std::string& id, const std::string& label) {
        return R"({"id":")" + id + R"(","playlistLbl":")" + label + R"(","pricingProfile":"STD"})";
    }
    static std::string ref(const std::string& id) { return R"({"playlistId":")" + id + R"("})"; }
    // A featured playlist with free games left, two programmed ones (a token each), the
    // jukebox (a coin each) and, in the full list, one more playlist.
    void answerCatalogue() {
        // Six named playlists and five mixes make eleven, and the second reply brings the twelfth.
        // The labels mix accents, capitals and a small "abba", and are sent out of order, so the
        // sorting has real work to do.
        std::string playlists = info("1", "Été indien") + "," + info("2", "Zouk") + "," +
                                info("3", "Années 80") + "," + info("4", "abba") + "," +
                                info("5", "Français") + "," + info("15", "Mixes");
        std::string jukebox = ref("4") + "," + ref("5") + "," + ref("15");
        for (int i = 1; i <= 5; ++i) {
            std::string id = std::to_string(9 + i);
            playlists += "," + info(id, "Mix " + std::to_string(i));
            jukebox += "," + ref(id);
        }
        http.replyHttp("getmusic/playlists",
                       R"({"ts":)" + rt::Value(NOW).toJson() + R"(,"playlists":[)" + playlists +
                           R"(],"featured":[{"playlistId":"1","nbFree":2}],"programming":[)" +
                           ref("2") + "," + ref("3") + R"(],"jukebox":[)" + jukebox + "]}");
        settle(50);
        // Playlist 7 comes from this reply alone and belongs to no section of the catalogue, yet
        // it must be listed among the coin rows.
        http.replyHttp("getmusic/getallplaylists", "[" + info("7", "Disco") + "]");
        settle(50);
    }
    // Returns with the requests still waiting, so a test can look at the loading state before it
    // answers them.
    std::shared_ptr<PopupAllPlaylists> openList(bool isPrivate = false) {
        auto popup = PopupAllPlaylists::create(isPrivate);
        open(popup, isPrivate ? "popup_gamemodes" : "popup_all_playlists");
        return popup;
    }
    // Rows and items share their index, which is how a row finds its label. Filtering hides rows
    // and doesn't remove them, so without `visibleOnly` this gives the whole list whatever the
    // search.
    static std::vector<std::string> labels(const PopupAllPlaylists& p, bool visibleOnly = false) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < p.rows().size(); ++i) {
            if (!visibleOnly || p.rows()[i]->visible()) {
                out.push_back(p.items()[i].label);
            }
        }
        return out;
    }
    // Rows answer to the release of the pointer, so a bare MOUSE_UP is enough to choose one
    // without going through the stage.
    static void release(const std::shared_ptr<rt::MovieClip>& row) {
        ASSERT_TRUE(row);
        rt::MouseEvent e(rt::MouseEvent::MOUSE_UP);
        row->dispatchEvent(e);
    }

    std::vector<std::string> seen;
};

TEST_F(PopupAllPlaylistsTest, TheRowsComeFreeFirstThenTokensThenCoinsEachByLabel) {
    auto popup = openList();
    EXPECT_TRUE(popup->rows().empty());
    EXPECT_FALSE(popup->txtLoading()->text().empty());
    answerCatalogue();
    EXPECT_TRUE(popup->txtLoading()->text().empty());
    // Three groups, each sorted by itself: one free row, two token rows, nine coin rows. Case and
    // accents don't count, so "abba" comes before "Disco", and the space in "Mix 5" puts it before
    // "Mixes".
    EXPECT_EQ(labels(*popup), (std::vector<std::string>{"Été indien", "Années 80", "Zouk", "abba",
                                                        "Disco", "Français", "Mix 1", "Mix 2",
                                                        "Mix 3", "Mix 4", "Mix 5", "Mixes"}));
    // 41 units apart, the price icon by the best entry.
    EXPECT_EQ(popup->rows()[2]->y(), 82);
    auto icon = [&](std::size_t i) { return popup->rows()[i]->findChild<rt::MovieClip>("icon"); };
    EXPECT_EQ(icon(0)->currentLabel(), "FREE");
    EXPECT_EQ(icon(1)->currentLabel(), "TOKEN");
    EXPECT_EQ(icon(3)->currentLabel(), "COIN");
    EXPECT_EQ(icon(3)->findChild<rt::TextField>("tf")->text(), "1");
    EXPECT_TRUE(popup->scrollBtn()->visible());
    EXPECT_EQ(popup->rowOf("7"), popup->rows()[4]);
}

TEST_F(PopupAllPlaylistsTest, TheSearchFoldsAccentsButNotTheCedillaAndScrollsPastFiveRows) {
    auto popup = openList();
    answerCatalogue();
    // Accents and case are folded on both sides, so "ete" and "ÉTÉ" find the same row, but ç stays
    // a letter of its own and "francais" finds nothing. The last two cases stand on either side of
    // the scrolling limit: the space in "mix " leaves out "Mixes" and gives five rows, which fit,
    // while "mix" gives six, which scroll.
    const struct {
        const char* text;
        std::vector<std::string> shown;
        bool scrolls;
    } cases[] = {
        {"ete", {"Été indien"}, false},
        {"ÉTÉ", {"Été indien"}, false},
        {"annees", {"Années 80"}, false},
        {"francais", {}, false},
        {"franç", {"Français"}, false},
        {"mix ", {"Mix 1", "Mix 2", "Mix 3", "Mix 4", "Mix 5"}, false},
        {"mix", {"Mix 1", "Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mixes"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        popup->filter(c.text);
        EXPECT_EQ(labels(*popup, true), c.shown);
        EXPECT_EQ(popup->scrollBtn()->visible(), c.scrolls);
        EXPECT_EQ(popup->scroll()->started(), c.scrolls);
        // The shown rows stand from the top, 41 units apart.
        double y = 0;
        // Hidden rows take up no room, so the expected height grows only for rows that are shown.
        for (const auto& row : popup->rows()) {
            if (row->visible()) {
                EXPECT_EQ(row->y(), y);
                y += 41;
            }
        }
    }
}

TEST_F(PopupAllPlaylistsTest, TypingFiltersAndAPressOnTheFieldShowsEverythingAgain) {
    auto popup = openList();
    answerCatalogue();
    EXPECT_EQ(popup->txtInput()->text(), "Search a playlist");
    popup->txtInput()->setText("zou");
    // The text is set by code, so the change event that typing would bring is sent by hand to run
    // the filter.
    rt::Event change(rt::Event::CHANGE);
    popup->txtInput()->dispatchEvent(change);
    EXPECT_EQ(labels(*popup, true), std::vector<std::string>{"Zouk"});
    // A press empties the field, whether it holds the prompt or an earlier search, and with no
    // text the twelve rows are back.
    rt::MouseEvent press(rt::MouseEvent::MOUSE_DOWN);
    popup->txtInput()->dispatchEvent(press);
    EXPECT_EQ(popup->txtInput()->text(), "");
    EXPECT_EQ(labels(*popup, true).size(), 12u);
}

TEST_F(PopupAllPlaylistsTest, InPrivateModeFeaturedPlaylistsAreLeftOutAndTheCardCreatesAGame) {
    auto popup = openList(true);
    answerCatalogue();
    auto shown = labels(*popup);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Été indien"), shown.end());
    // Twelve rows less the featured one.
    EXPECT_EQ(shown.size(), 11u);
    release(popup->rowOf("4"));
    ASSERT_TRUE(popup->card());
    click(popup->card()->btnAction());
    // front() on an empty vector is undefined, so the test must stop here if nothing was recorded.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "unlock:4:private");
}

TEST_F(PopupAllPlaylistsTest, ARowShowsItsCardWhichIsSetUpAgainForTheNextRow) {
    auto popup = openList();
    answerCatalogue();
    EXPECT_TRUE(popup->txtPlaylistDefault()->visible());
    release(popup->rowOf("2"));
    ASSERT_TRUE(popup->card());
    // Kept to compare pointers later: the second choice must fill this same card with new data and
    // not build another.
    auto card = popup->card();
    EXPECT_EQ(card->data()->playlist->id, "2");
    EXPECT_FALSE(popup->txtPlaylistDefault()->visible());
    EXPECT_EQ(card->txtInfo()->textColor(), 0x000000u);
    release(popup->rowOf("4"));
    EXPECT_EQ(popup->card(), card);
    EXPECT_EQ(card->data()->playlist->id, "4");
    click(card->btnAction());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "unlock:4");
}

TEST_F(PopupAllPlaylistsTest, AReleaseThatEndsADragChoosesNoRow) {
    auto popup = openList();
    answerCatalogue();
    // A point inside the second row, in stage units. The press goes through the stage, because the
    // scroller has to follow the whole gesture to tell a drag from a tap.
    auto first = popup->rows()[1]->localToGlobal({100, 20});
    stage->pointerDown(first.x, first.y);
    for (int i = 1; i <= 4; ++i) {
        stage->pointerMove(first.x, first.y - 10 * i);
        frame();
    }
    // Checked before the release, since this is what makes the row ignore it. The pointer has gone
    // up 40 units by now.
    EXPECT_TRUE(popup->scroll()->hasMoved());
    stage->pointerUp(first.x, first.y - 40);
    EXPECT_FALSE(popup->card());
    // A plain tap after it does choose.
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    // Worked out only now, because the drag has moved the list and the row with it.
    auto row = popup->rows()[3]->localToGlobal({100, 20});
    stage->pointerDown(row.x, row.y);
    stage->pointerUp(row.x, row.y);
    ASSERT_TRUE(popup->card());
}

TEST_F(PopupAllPlaylistsTest, TheThumbFollowsTheListAndDrivesIt) {
    auto popup = openList();
    answerCatalogue();
    auto thumb = popup->scrollBtn();
    // The thumb is placed on a frame, so one has to pass before its position means anything.
    frame();
    EXPECT_EQ(thumb->y(), -90);
    popup->scroll()->setPercPosition(1);
    frame();
    // The track runs from -90 to 140, a length of 230, which the rest of the test counts with.
    EXPECT_NEAR(thumb->y(), 140, 1e-9);
    auto at = thumb->localToGlobal({84, 0});
    stage->pointerDown(at.x, at.y);
    // Drags the thumb up by 115, half of the 230, so the list must stand at 0.5.
    for (int dy = 5; dy <= 115; dy += 5) {
        stage->pointerMove(at.x, at.y - dy);
    }
    EXPECT_NEAR(popup->scroll()->percPosition(), 0.5, 1e-9);
    // Held to its track.
    for (int dy = 120; dy <= 900; dy += 5) {
        stage->pointerMove(at.x, at.y - dy);
    }
    EXPECT_EQ(thumb->y(), -90);
    EXPECT_EQ(thumb->x(), -35);
    EXPECT_NEAR(popup->scroll()->percPosition(), 0, 1e-9);
    stage->pointerUp(at.x, at.y - 900);
}

TEST_F(PopupAllPlaylistsTest, CloseAndBackGiveNullAndAFailureShowsTheErrorBox) {
    const struct { const char* how; } cases[] = {{"close"}, {"back"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        results.clear();
        // Forgets the catalogue of the previous case, so that the popup asks for it again and the
        // replies are used.
        PlaylistManager::reset();
        auto popup = openList();
        answerCatalogue();
        if (std::string(c.how) == "close") {
            click(popup->btnClose());
        } else {
            Main::callButtonBackHandler();
        }
        EXPECT_EQ(results, std::vector<std::string>{"[null]"});
        settle(500);
        // Once closed, the popup lets go of its rows, even though the test still holds the popup
        // itself.
        EXPECT_TRUE(popup->rows().empty());
    }
    PlaylistManager::reset();
    results.clear();
    auto popup = openList();
    // A failed catalogue opens an error box above the list and doesn't close it: the opener has no
    // answer yet and the loading text stays.
    http.replyHttp("getmusic/playlists", "oops", 500);
    settle(100);
    EXPECT_TRUE(PopupManager::isOpened("load_playlists_error"));
    EXPECT_TRUE(PopupManager::isOpened("popup_all_playlists"));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(popup->txtLoading()->text().empty());
}

TEST_F(PopupAllPlaylistsTest, AReloadWhileOpenRebuildsTheRowsAndKeepsTheSearchText) {
    auto popup = openList();
    answerCatalogue();
    popup->txtInput()->setText("zou");
    popup->filter("zou");
    auto before = popup->rows().front();
    // Sends the signal the popup listens to when playlists are loaded, without a new request.
    PlaylistManager::onLoaded().dispatch();
    // The rows are new objects, so a row kept from before a reload is no longer in the list. The
    // search is not applied again: the twelve rows show although the field still says "zou".
    EXPECT_NE(popup->rows().front(), before);
    EXPECT_EQ(labels(*popup, true).size(), 12u);
    EXPECT_EQ(popup->txtInput()->text(), "zou");
}

}  // namespace
}  // namespace velto
