/*
 * Builds playlist cards from hand-made entries, reads back what they show, then drives the audio
 * preview through clicks and touches. An entry goes into PlaylistView2::create or setup, and the
 * results appear in the card's clips, in the tooltip registry and in StreamPlayer. The player, the
 * tooltips and the device type are static state shared by the cards, so the fixture resets them
 * between tests. Cards that take input are put on the stage first.
 */
#include "view/carousel/PlaylistView2.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "classes/StreamPlayer.h"
#include "utils/Device.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PlaylistView2Test : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        StreamPlayer::resetForTests();
        Tooltip::reset();
    }
    void TearDown() override {
        Device::type = Device::TYPE_DESKTOP;
        StreamPlayer::resetForTests();
        Tooltip::reset();
        WayInWorld::TearDown();
    }
    // Changes the entry it is given and hands the same pointer back, so it can wrap entry() inside
    // a call.
    static PlaylistEntryPtr withExtracts(PlaylistEntryPtr e, const std::string& url) {
        ExtractSource s;
        s.previewData = url;
        s.extractId = 1;
        e->playlist->extracts = {s};
        return e;
    }
    // A card on top of the stage, its picture's centre at (400, 200).
    std::shared_ptr<PlaylistView2> onStage(const PlaylistEntryPtr& e) {
        auto card = PlaylistView2::create(e);
        card->setPosition(400, 243);
        stage->addChild(card);
        return card;
    }
    static PlaylistEntryPtr entry(const std::string& type, std::optional<double> nbFree = {},
                                  int price = 0, const std::string& priceType = "") {
        // An nbFree left out stays empty, which is not the same as a count of 0. The id "7"
        // matters to the tooltip test, which registers a text whose name ends in that id.
        auto e = std::make_shared<PlaylistEntry>();
        e->type = type;
        e->nbFree = nbFree;
        e->price = price;
        e->priceType = priceType;
        e->playlist = std::make_shared<PlaylistInfo>();
        e->playlist->id = "7";
        e->playlist->playlistLbl = "Hits";
        e->playlist->imgUrl = "/images/playlists/med/7.png";
        return e;
    }
};

// The frame, the action label, whether the button reacts and the price icon, by entry.
TEST_F(PlaylistView2Test, TheCardFollowsTheEntrysType) {
    // The free count changes both label and price: FEATURED with 0 shows PLAY and its token price,
    // with 2 it shows FREE! and no icon. For UNLOCKED, -1 means unlimited while 3 is a real count.
    // MASTER_NEXT stays inert even with a free play, and an unknown type falls back to OPENED.
    const struct {
        const char* name;
        PlaylistEntryPtr entry;
        const char* frame;
        const char* label;
        bool active;
        const char* icon;  // "" when hidden
    } cases[] = {
        {"featured paid", entry("FEATURED", 0, 1, "TOKEN"), "FEATURED", "PLAY", true, "TOKEN"},
        {"featured free", entry("FEATURED", 2, 1, "TOKEN"), "FEATURED", "FREE!", true, ""},
        {"unlocked unlimited", entry("UNLOCKED", -1), "UNLOCKED", "PLAY_UNLIMITED", true, ""},
        {"unlocked counted", entry("UNLOCKED", 3), "UNLOCKED", "PLAY_FREE", true, ""},
        // Its price is the unlock's, and no unlock pricing is known here: no price at all.
        {"locked", entry("LOCKED", {}, 1, "COIN"), "LOCKED", "GET_PLAYLIST", true, ""},
        {"master off", entry("MASTER_OFF"), "MASTER_OFF", "MASTER_OFF", false, ""},
        {"master next", entry("MASTER_NEXT", 1), "MASTER_NEXT", "PLAY_FREE", false, ""},
        {"all", entry("ALL"), "ALL", "ALL_PLAYLISTS", true, ""},
        {"other", entry("SOMETHING"), "OPENED", "PLAY", true, ""},
    };
    Player::me()->nbTokens = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = PlaylistView2::create(c.entry);
        EXPECT_EQ(card->currentLabel(), c.frame);
        EXPECT_EQ(Tools::buttonRecord(card->btnAction())->text, c.label);
        EXPECT_EQ(card->btnAction()->mouseEnabled(), c.active);
        auto icon = card->findChild<rt::MovieClip>("btnAction.icon");
        EXPECT_EQ(icon->visible(), std::string(c.icon) != "");
        if (icon->visible()) {
            EXPECT_EQ(icon->currentLabel(), c.icon);
        }
        EXPECT_EQ(card->txtTitle()->text(), "Hits");
    }
    // A token price while the player has no tokens shows as coins.
    Player::me()->nbTokens = 0;
    auto card = PlaylistView2::create(entry("FEATURED", 0, 1, "TOKEN"));
    EXPECT_EQ(card->findChild<rt::MovieClip>("btnAction.icon")->currentLabel(), "COIN");
}

// The info badge carries the tooltip of the table: the master text for masters, the
// playlist's own text where one exists, none for the pseudo-entries.
TEST_F(PlaylistView2Test, TheInfoBadgeCarriesTheTooltipThatApplies) {
    Texts::processFile("more.xml",
                       R"(<datas><texts><text id="PLAYLIST_TOOLTIP_7" en="Seventies hits"/>)"
                       R"(</texts></datas>)");
    const struct {
        const char* type;
        const char* tooltip;  // "" for none
        bool preview;
    } cases[] = {
        {"LOCKED", "PLAYLIST_TOOLTIP_7", true},
        {"MASTER", "MASTER_TOOLTIP", false},
        {"MASTER_OFF", "MASTER_TOOLTIP", false},
        {"ALL", "", false},
        {"PRIVATE", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each entry has playlist id 7, for which a text now exists. The master types still get
        // the master text, and ALL and PRIVATE still get none, so the type outranks the playlist's
        // own text.
        auto card = PlaylistView2::create(entry(c.type));
        EXPECT_EQ(card->clipInfo()->visible(), std::string(c.tooltip) != "");
        EXPECT_EQ(Tooltip::textIdOf(card->clipInfo()), c.tooltip);
        EXPECT_EQ(card->btnOver()->visible(), c.preview);
    }
    auto plain = entry("LOCKED");
    plain->playlist->id = "8";
    EXPECT_FALSE(PlaylistView2::create(plain)->clipInfo()->visible());
}

// One entry gains boosts step by step, with a new card for each reading: no boost gives frame 1, a
// playlist boost of 2 gives frame 2, and an entry boost of 3 wins over that 2.
TEST_F(PlaylistView2Test, TheXpBadgeShowsTheEntrysBoostElseThePlaylists) {
    auto e = entry("OPENED");
    EXPECT_EQ(PlaylistView2::create(e)->xpBadge()->currentFrame(), 1);
    e->playlist->xpBoost = 2;
    EXPECT_EQ(PlaylistView2::create(e)->xpBadge()->currentFrame(), 2);
    e->xpBoost = 3;
    EXPECT_EQ(PlaylistView2::create(e)->xpBadge()->currentFrame(), 3);
    // A catalogue's boost past any frame (or past any integer) shows the last frame.
    for (double huge : {1e4, 1e10, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(huge);
        // 10000 still fits an integer, 1e10 does not fit a 32-bit one and infinity fits none.
        // Converting such a double to int is undefined in C++, so the limit to totalFrames has to
        // be applied before the conversion.
        e->xpBoost = huge;
        auto card = PlaylistView2::create(e);
        EXPECT_EQ(card->xpBadge()->currentFrame(), card->xpBadge()->totalFrames());
    }
}

TEST_F(PlaylistView2Test, ThePreviewLoopsThePlaylistAndASecondCardEndsTheFirst) {
    auto first = onStage(withExtracts(entry("OPENED"), "http://cdn.test/a.mp3"));
    auto second = onStage(withExtracts(entry("OPENED"), "http://cdn.test/b.mp3"));
    click(first->btnOver());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_TRUE(first->iconPlay()->visible());
    // The button turns transparent instead of invisible, because a later click on the same button
    // has to stop the preview.
    EXPECT_EQ(first->btnOver()->alpha(), 0);
    ASSERT_TRUE(StreamPlayer::isPlaying());
    ASSERT_TRUE(StreamPlayer::settings());
    EXPECT_TRUE(StreamPlayer::settings()->loop);
    EXPECT_EQ(StreamPlayer::settings()->autoSkipTime, 20000);
    EXPECT_EQ(StreamPlayer::settings()->fadeOut, 2000);
    EXPECT_EQ(StreamPlayer::currentTrack()->data().previewData, "http://cdn.test/a.mp3");

    click(second->btnOver());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(first->iconPlay()->visible());
    EXPECT_EQ(first->btnOver()->alpha(), 1);
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(StreamPlayer::currentTrack()->data().previewData, "http://cdn.test/b.mp3");

    // A second click on the playing card stops it with its fade.
    click(second->btnOver());
    EXPECT_FALSE(StreamPlayer::isPlaying());
    // The player reports silence at once, but the card's own flag and icon are read only after the
    // fade has had time to end.
    settle(600);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(second->iconPlay()->visible());
}

TEST_F(PlaylistView2Test, ACardWithoutExtractsPlaysNothingAndASetupStopsThePlayer) {
    auto mute = onStage(entry("OPENED"));
    EXPECT_TRUE(mute->btnOver()->visible());
    click(mute->btnOver());
    EXPECT_FALSE(mute->isPlaying());
    EXPECT_FALSE(StreamPlayer::isPlaying());

    auto card = onStage(withExtracts(entry("OPENED"), "http://cdn.test/a.mp3"));
    click(card->btnOver());
    ASSERT_TRUE(card->isPlaying());
    // A card can be given another entry while it plays. The sound belongs to the old playlist, so
    // setup has to stop the player and clear the playing state as well.
    card->setup(entry("LOCKED"));
    EXPECT_FALSE(StreamPlayer::isPlaying());
    EXPECT_FALSE(card->isPlaying());
    EXPECT_FALSE(card->iconPlay()->visible());
}

// On mobile the picture is a touch area: a tap toggles the preview, a touch that wanders
// more than 20 units before its release does not.
TEST_F(PlaylistView2Test, OnMobileATapTogglesThePreviewAndAWanderingTouchDoesNot) {
    Device::type = Device::TYPE_MOBILE;
    const struct {
        const char* name;
        double dx;
        bool plays;
    } cases[] = {{"tap", 0, true}, {"within the slop", 15, true}, {"wandering", 25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preceding case may have left its preview running, and a tap toggles, so the player
        // is stopped before the next card is tried.
        StreamPlayer::stop(0);
        auto card = onStage(withExtracts(entry("OPENED"), "http://cdn.test/a.mp3"));
        stage->pointerDown(400, 200);
        stage->pointerMove(400 + c.dx, 200);
        stage->pointerUp(400 + c.dx, 200);
        EXPECT_EQ(card->isPlaying(), c.plays);
        card->dispose();
    }
}

TEST_F(PlaylistView2Test, OnMobileACardShowsWithinAHundredUnitsOfTheScreenAndLoadsItsPicture) {
    Device::type = Device::TYPE_MOBILE;
    const struct {
        double x;
        bool visible;
    } cases[] = {{-99, true}, {-100, false}, {899, true}, {900, false}, {400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto strip = rt::Sprite::create();
        stage->addChild(strip);
        // The strip stands at x - 50 and the card at 50 inside it, so the card's stage position is
        // x: for 899 the strip is at 849. The card's own x is 50 in each case, so a check that
        // ignored the parent would give the same answer for all of them.
        strip->setX(c.x - 50);
        auto card = PlaylistView2::create(entry("OPENED"));
        card->setVisible(false);
        card->setX(50);
        strip->addChild(card);
        card->checkVisibility();
        EXPECT_EQ(card->visible(), c.visible);
        EXPECT_EQ(card->previewOk(), c.visible);
        EXPECT_EQ(card->containerPreview()->numChildren() > 0, c.visible);
    }
    // A card with no parent has no place on the screen: on mobile the check hides it, while on
    // desktop the same check shows it.
    auto loose = PlaylistView2::create(entry("OPENED"));
    loose->checkVisibility();
    EXPECT_FALSE(loose->visible());
    Device::type = Device::TYPE_DESKTOP;
    loose->checkVisibility();
    EXPECT_TRUE(loose->visible());
}

}  // namespace
}  // namespace velto
