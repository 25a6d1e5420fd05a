/*
 * Plays news lists on a manual clock and checks which clip is on show, when it changes, what it
 * displays and what a click on it does. A test hands items to setList, moves time forward with
 * run, and compares the ranks gathered by watch with the expected order. Browser, HomePopups,
 * RankingManager and the data folder are global, so they are set before the screen is created, and
 * recorders take the place of the real browser and popups.
 */
#include "view/home/HomeScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/IHomePopups.h"
#include "classes/RankingManager.h"
#include "platform/codec/PngCodec.h"
#include "platform/display/BitmapData.h"
#include "platform/render/HeadlessHost.h"
#include "utils/AssetManager.h"
#include "utils/IBrowser.h"
#include "view/AvatarPicture.h"
#include "view/DialogWorld.h"
#include "view/home/NewsImage.h"
#include "view/home/NewsText.h"
#include "view/home/NewsTopRank.h"

namespace velto {
namespace {

// Keeps only the address; the other two arguments do not matter to these tests.
class OpenedUrls : public IBrowser {
  public:
    void openURL(const std::string& url, const rt::Value&, bool) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

class RankingOpener : public StandInHomePopups {
  public:
    void openRanking(const std::string& type) override { opened.push_back(type); }
    std::vector<std::string> opened;
};

// The duration is in seconds, while run and advance take milliseconds.
NewsItem text(const std::string& title, const std::string& details, double duration = 10) {
    NewsItem item;
    item.displayMode = NewsItem::SCREEN;
    item.title = title;
    item.details = details;
    item.duration = duration;
    return item;
}

// Leaves the duration at the item's own default. The file is a bare name, looked up in the data
// folder.
NewsItem picture(const std::string& file, const std::string& title = "") {
    NewsItem item;
    item.displayMode = NewsItem::SCREEN;
    item.title = title;
    item.picture = file;
    return item;
}

// The news screen on a manual clock: every change of the clip on show is recorded by the rank
// of the clip that comes on.
class HomeScreenTest : public test::DialogWorld {
  protected:
    void SetUp() override {
        DialogWorld::SetUp();
        std::filesystem::create_directories(folder);
        // writePicture stores its files in this same folder, which is how a bare file name in an
        // item finds its picture.
        Tools::setDataFolder(folder.string());
        Browser::install(app);
        HomePopups::install(popups);
        RankingManager::reset();
        screen = HomeScreen::create();
        layer->addChild(screen);
        screen->show(false);
    }
    void TearDown() override {
        screen.reset();
        RankingManager::reset();
        HomePopups::install(std::make_shared<StandInHomePopups>());
        Browser::reset();
        DialogWorld::TearDown();
    }

    // Watches at once because a clip can come on inside setNewsList, before any time has passed.
    void setList(const std::vector<NewsItem>& items) {
        screen->setNewsList(&items);
        watch();
    }
    // Advances in 100 ms steps, noting each clip that comes on show.
    void run(double ms) {
        // Time moves in whole steps, so a value between them is rounded up: run(250) advances 300
        // ms.
        for (double t = 0; t < ms; t += 100) {
            advance(100);
            watch();
        }
    }
    // A clip is noted when the pointer changes. The empty gap sets last to null, so a clip that
    // returns after a gap is noted again, but one that came and went within a single step would be
    // missed.
    void watch() {
        NewsClip* now = screen->current();
        if (now && now != last) {
            shown.push_back(now->rank());
        }
        last = now;
    }
    // Returns the bare name rather than the path, so the result can go straight into picture().
    std::string writePicture(const std::string& name, int width, int height) {
        auto data = rt::BitmapData::create(width, height, false, 0xff3366aa);
        std::string path = (folder / name).string();
        EXPECT_TRUE(data->writePng(path));
        return name;
    }

    std::shared_ptr<OpenedUrls> app = std::make_shared<OpenedUrls>();
    std::shared_ptr<RankingOpener> popups = std::make_shared<RankingOpener>();
    std::shared_ptr<HomeScreen> screen;
    // Used only for comparison and never dereferenced, so it may outlast the clip it pointed to.
    NewsClip* last = nullptr;
    std::vector<int> shown;
};

TEST_F(HomeScreenTest, ThreeTextsPlayFromTheFirstThenFromTheLastDownHalfASecondApart) {
    setList({text("A", "one", 2), text("B", "two", 2), text("C", "three", 2)});
    EXPECT_EQ(shown, (std::vector<int>{0}));
    run(2100);
    // The first ends at 2 s; the gap keeps the screen empty for half a second.
    EXPECT_EQ(screen->current(), nullptr);
    run(500);
    run(4 * 2500);
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 1, 0, 2, 1}));
}

TEST_F(HomeScreenTest, ALoneItemStaysOnShowWhateverItsDuration) {
    setList({text("A", "one", 3)});
    run(60000);
    ASSERT_NE(screen->current(), nullptr);
    // The 3 s given are replaced by 0, which for a lone clip means it has no end. In a longer list
    // a duration of 0 gives ten seconds instead, as the next test shows.
    EXPECT_EQ(screen->current()->data().duration, 0);
    auto clip = dynamic_cast<NewsText*>(screen->current());
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->clipText()->alpha(), 1);
    EXPECT_EQ(shown, (std::vector<int>{0}));
}

TEST_F(HomeScreenTest, AnItemWithoutDurationShowsForTenSeconds) {
    setList({text("A", "one", 0), text("B", "two", 4)});
    // The two checks enclose the end: the clip is still on at 9.9 s and gone at 10.1 s.
    run(9900);
    EXPECT_NE(screen->current(), nullptr);
    run(200);
    EXPECT_EQ(screen->current(), nullptr);
}

TEST_F(HomeScreenTest, NothingShowsUntilTheFirstItemsPictureArrivesThenTheSecondLeads) {
    setList({picture(writePicture("first.png", 200, 100)), text("B", "two", 2)});
    EXPECT_TRUE(shown.empty());
    // The one loaded entry is the text, which needs no file. It is ready but held back until the
    // picture of item 0 is in.
    EXPECT_EQ(screen->loaded().size(), 1u);
    run(100);
    EXPECT_EQ(shown, (std::vector<int>{1}));
    run(2500);
    EXPECT_EQ(shown, (std::vector<int>{1, 0}));
}

// The text could be shown at once, yet it depends on the first item arriving, so a failed file
// keeps the whole rotation from starting.
TEST_F(HomeScreenTest, AFirstPictureThatFailsLeavesTheScreenEmpty) {
    setList({picture("missing.png"), text("B", "two", 2)});
    run(5000);
    EXPECT_TRUE(shown.empty());
}

// At 0.5, a picture of 948 by 540 becomes 474 by 270. One of 200 by 100 already fits and keeps
// scale 1, though there is room to grow.
TEST_F(HomeScreenTest, PicturesAreFittedIntoTheScreenAndNeverEnlarged) {
    struct Case {
        int width, height;
        double scale;
    };
    for (const Case& c : {Case{948, 540, 0.5}, Case{200, 100, 1.0}}) {
        setList({picture(writePicture("p.png", c.width, c.height), "T")});
        // Long enough for the file to load and for the growing-in to finish, which the last check
        // in the loop relies on.
        run(700);
        auto clip = dynamic_cast<NewsImage*>(screen->current());
        ASSERT_TRUE(clip) << c.width;
        EXPECT_DOUBLE_EQ(clip->picture()->scaleX(), c.scale) << c.width;
        EXPECT_DOUBLE_EQ(clip->picture()->scaleY(), c.scale) << c.width;
        // Grown in from half size on desktop.
        EXPECT_DOUBLE_EQ(clip->containerImage()->scaleX(), 1) << c.width;
    }
}

// Markup in a title stays visible as typed. "NEWS" is looked up as a text id, an empty title on a
// text item falls back to the same text, and a picture without a title shows a single space.
TEST_F(HomeScreenTest, TitlesFromTheServerShowAsTextAndTextIdsShowTheirText) {
    struct Case {
        NewsItem item;
        std::string title;
    };
    const Case cases[] = {
        {text("<b>Big</b> <font size='90'>news</font>", "x"),
         "<b>Big</b> <font size='90'>news</font>"},
        {text("NEWS", "x"), "News"},
        {text("", "x"), "News"},
        {picture("p.png"), " "},
    };
    // Written before the loop, because a first picture that cannot be loaded would leave no
    // current clip to look at.
    writePicture("p.png", 20, 20);
    for (const Case& c : cases) {
        setList({c.item});
        run(100);
        ASSERT_NE(screen->current(), nullptr) << c.title;
        auto field = screen->current()->findChild<rt::TextField>("txtTitle");
        EXPECT_EQ(field->text(), c.title);
    }
    // The body follows the same rule as the title: neither the tag nor the entity is interpreted.
    setList({text("T", "<img src='http://x/y.png'>&amp;")});
    auto clip = dynamic_cast<NewsText*>(screen->current());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->tf()->text(), "<img src='http://x/y.png'>&amp;");
}

// An ordinary address gives the action LINK and opens in the browser, while TOPRANK opens the
// weekly ranking. An empty url gives no action, so the clip shows no button cursor and its click
// records nothing.
TEST_F(HomeScreenTest, AClickRunsTheLinkOrTheActionAndAnEmptyUrlMakesTheClipInert) {
    struct Case {
        std::string url;
        std::string action;
        std::vector<std::string> urls;
        std::vector<std::string> rankings;
    };
    const Case cases[] = {
        {"https://example.org/news", "LINK", {"https://example.org/news"}, {}},
        {"TOPRANK", "TOPRANK", {}, {"WEEK"}},
        {"", "", {}, {}},
    };
    for (const Case& c : cases) {
        // The recorders live as long as the test, so entries from the case before must be removed
        // first.
        app->urls.clear();
        popups->opened.clear();
        NewsItem item = text("T", "x");
        item.url = c.url;
        setList({item});
        auto clip = screen->current();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->action(), c.action);
        EXPECT_EQ(clip->buttonMode(), !c.action.empty()) << c.url;
        // With mouseChildren off, a click on a text or picture inside lands on the clip itself,
        // where the action is handled.
        EXPECT_FALSE(clip->mouseChildren());
        rt::MouseEvent e(rt::MouseEvent::CLICK);
        clip->dispatchEvent(e);
        EXPECT_EQ(app->urls, c.urls) << c.url;
        EXPECT_EQ(popups->opened, c.rankings) << c.url;
    }
}

TEST_F(HomeScreenTest, ANewListRestartsTheRotationAndForgetsClipsStillLoading) {
    setList({picture(writePicture("late.png", 20, 20)), text("B", "two", 2)});
    // A null list empties the screen while the picture is still on its way. The 3 s that follow
    // give it time to arrive, and it must not bring its old clip back.
    screen->setNewsList(nullptr);
    run(3000);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(screen->loaded().empty());
    EXPECT_EQ(screen->containerNews()->numChildren(), 0);
    setList({text("A", "one", 2), text("B", "two", 2)});
    run(2600);
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
}

// The clip has used 1 s of its 2 s when it is hidden, and the 5 s out of sight do not count. After
// 900 ms more it is at 1.9 s and still on; 200 ms later it has ended.
TEST_F(HomeScreenTest, HidingPausesTheClipOnShowAndShowingGoesOn) {
    setList({text("A", "one", 2), text("B", "two", 2)});
    run(1000);
    screen->hide(false);
    EXPECT_FALSE(screen->visible());
    run(5000);
    EXPECT_EQ(shown, (std::vector<int>{0}));
    screen->show();
    run(900);
    EXPECT_NE(screen->current(), nullptr);
    run(200);
    EXPECT_EQ(screen->current(), nullptr);
    EXPECT_TRUE(screen->visible());
    EXPECT_DOUBLE_EQ(screen->alpha(), 1);
}

TEST_F(HomeScreenTest, TheTopFiveEndsAtOnceWithoutRankingAndHidesTheRowsItLacks) {
    NewsItem top;
    top.type = "TOPRANK";
    top.title = "T";
    setList({top, text("B", "two", 2)});
    // Without a ranking the top five ends as soon as it starts: the text follows the gap.
    EXPECT_EQ(screen->current(), nullptr);
    run(600);
    EXPECT_EQ(shown, (std::vector<int>{1}));
    rt::Value rows =
        rt::Value::array({rt::Value::object({{"pseudo", "<i>Ann</i>"}, {"xp", 900}, {"userId", 7}}),
                          rt::Value::object({{"pseudo", "Bob"}, {"xp", 800}, {"userId", 8}})});
    // The data arrives while the text is on show. The top five looks for it again at its next
    // turn, about 3 s after the start, which the run of 2.6 s reaches.
    RankingManager::rankingData() =
        rt::Value::object({{"week", rt::Value::object({{"ranking", rows}})}});
    run(2600);
    auto* clip = dynamic_cast<NewsTopRank*>(screen->current());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->txtPseudo(0)->text(), "<i>Ann</i>");
    EXPECT_EQ(clip->txtXP(1)->text(), "800");
    // Only two players are ranked, so rows 0 and 1 are visible and the others are hidden.
    for (int row = 0; row < NewsTopRank::ROWS; ++row) {
        EXPECT_EQ(clip->txtPseudo(row)->visible(), row < 2) << row;
        EXPECT_EQ(clip->txtXP(row)->visible(), row < 2) << row;
    }
    EXPECT_NE(clip->txtSubTitle()->text().find("<i>Ann</i>"), std::string::npos);
    EXPECT_EQ(clip->leaderId(), 7);
}

// The leader's stored happy picture comes into the top five, centred; a new leader's picture
// replaces it and the old leader's pictures are forgotten.
TEST_F(HomeScreenTest, TheTopFiveShowsTheLeadersHappyPicture) {
    Config::setValue("IMAGES_URL", "http://img.test");
    // Both are global, so they are emptied before the test to make the picture come over HTTP, and
    // again at the end so that it does not reach later tests.
    AvatarPicture::reset();
    AssetManager::reset();
    NewsItem top;
    top.type = "TOPRANK";
    top.title = "T";
    RankingManager::rankingData() = rt::Value::object(
        {{"week", rt::Value::object(
                      {{"ranking", rt::Value::array({rt::Value::object(
                                       {{"pseudo", "Ann"}, {"xp", 900}, {"userId", 7}})})}})}});
    setList({top});
    run(200);
    auto* clip = dynamic_cast<NewsTopRank*>(screen->current());
    ASSERT_TRUE(clip);
    rt::Image face(60, 90, 0xff2a6fb8u);
    auto bytes = rt::PngCodec::encode(face).value();
    // The reply comes after the first run because the clip must be on show and have asked for the
    // picture; the second run lets the answer be taken in.
    http.replyHttp("/images/previews/avatar/user7/emotion_happy.png",
                   std::string(bytes.begin(), bytes.end()));
    run(200);
    ASSERT_TRUE(clip->leaderPicture());
    ASSERT_TRUE(clip->leaderPicture()->bitmapData());
    // Centring shifts the picture by half its size: 60 by 90 gives -30 and -45.
    EXPECT_DOUBLE_EQ(clip->leaderPicture()->x(), -30);
    EXPECT_DOUBLE_EQ(clip->leaderPicture()->y(), -45);
    EXPECT_TRUE(AvatarPicture::has(7, "emotion_happy"));
    EXPECT_FALSE(clip->clip()->findChild<rt::DisplayObject>("defaultAvatar")->visible());
    // Writes a picture of the stage only when the variable names a folder; the checks above do not
    // depend on it.
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        rt::HeadlessHost host(stage);
        host.step();
        host.writePng(std::string(out) + "/news-top-five.png");
    }
    AvatarPicture::reset();
    AssetManager::reset();
}

}  // namespace
}  // namespace velto
