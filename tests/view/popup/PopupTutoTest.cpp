/*
 * Drives the tutorial popup through PopupManager and checks three outcomes: the page it shows, the
 * page views it sends and the result its opener receives. The fixture installs a recording back
 * end before tracking is set up, and open() keeps each closing in closings and result. The tests
 * then act through clicks, the back key or a text reload and compare those records. Time is
 * advanced after a popup is opened or closed, before its state is read.
 */
#include "view/popup/PopupTuto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "classes/tracker/ITrackerBackEnd.h"
#include "classes/tracker/TrackerAPI.h"
#include "view/DialogWorld.h"

namespace velto {
namespace {

// Keeps each page view as "category:page" in arrival order, so a test can compare the whole
// sequence and notice a repeated or missing view.
class PageViews : public NullTrackerBackEnd {
  public:
    void trackPageview(const std::string& category, const std::string& page, double) override {
        pages.push_back(category + ":" + page);
    }
    std::vector<std::string> pages;
};

class PopupTutoTest : public test::DialogWorld {
  protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // The order matters: the tracker id and the recording back end must be in place when
        // setup() runs, and the reset first drops what an earlier test left in the static tracker
        // state.
        TrackerAPI::reset();
        Config::setValue("TRACKER_ID", "UA-TEST");
        TrackerBackEnd::install(tracker);
        TrackerAPI::setup();
    }
    void TearDown() override {
        TrackerAPI::reset();
        DialogWorld::TearDown();
    }
    std::shared_ptr<PopupTuto> open(int page = 1, bool welcome = false) {
        auto popup = PopupTuto::create(page, welcome);
        PopupManager::show(popup, "popup_tuto", [this](const PopupResult& r) {
            ++closings;
            result = r;
        });
        // Shows the popup and lets it finish opening. The callback counts closings as well as
        // keeping the result, so a popup that answers twice is noticed.
        advance(1000);
        return popup;
    }

    std::shared_ptr<PageViews> tracker = std::make_shared<PageViews>();
    int closings = 0;
    PopupResult result;
};

TEST_F(PopupTutoTest, NextTurnsThePagesUntilTheLastWherePlayStandsAlone) {
    auto tuto = open();
    ASSERT_GE(tuto->lastPage(), 2);
    for (int page = 1; page <= tuto->lastPage(); ++page) {
        EXPECT_EQ(tuto->page(), page);
        EXPECT_EQ(tuto->currentFrame(), page);
        std::string prefix = "POPUP_TUTO_PAGE" + std::to_string(page);
        EXPECT_EQ(tuto->txtTitle()->text(), Texts::get(prefix + "_TITLE"));
        EXPECT_EQ(tuto->txtMessage()->text(), Texts::get(prefix + "_TEXT"));
        bool last = page == tuto->lastPage();
        EXPECT_EQ(tuto->btnNext()->visible(), !last) << page;
        // Play sits at 0 when it stands alone and at -160 when it shares the row with Next.
        EXPECT_DOUBLE_EQ(tuto->btnPlay()->x(), last ? 0 : -160) << page;
        if (!last) {
            EXPECT_EQ(tuto->btnNext()->findChild<rt::TextField>("__label")->text(),
                      Texts::get(prefix + "_NEXT"));
        }
        // The click is made on the last page too, where it must change nothing. With three pages,
        // the views expected below are page1, page2 and page3, once each.
        click(tuto->btnNext());
    }
    // Next on the last page does nothing; there is no way back.
    tuto->next();
    EXPECT_EQ(tuto->page(), tuto->lastPage());
    EXPECT_EQ(closings, 0);
    std::vector<std::string> expected;
    for (int page = 1; page <= tuto->lastPage(); ++page) {
        expected.push_back("play:tuto/page" + std::to_string(page));
    }
    EXPECT_EQ(tracker->pages, expected);
}

// Opening at page 2 must not report page 1 as seen, and the welcome flag files the view under
// intro instead of tuto.
TEST_F(PopupTutoTest, AWelcomeStartedLaterTracksOnlyTheIntroPagesItShows) {
    auto tuto = open(2, true);
    EXPECT_EQ(tuto->page(), 2);
    EXPECT_EQ(tracker->pages, (std::vector<std::string>{"play:intro/page2"}));
}

TEST_F(PopupTutoTest, PlayAndTheBackKeyCloseOnAnyPageWithNoResult) {
    struct Case {
        int page;
        bool backKey;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{1, true}}) {
        closings = 0;
        // A non-empty marker: result can only be empty after the closing if the callback really
        // delivered an empty one.
        result = PopupResult{rt::Value("unset")};
        auto tuto = open(c.page);
        ASSERT_TRUE(tuto->hasBackAction());
        if (c.backKey) {
            Main::callButtonBackHandler();
        } else {
            click(tuto->btnPlay());
        }
        advance(1000);
        EXPECT_EQ(closings, 1) << c.page;
        EXPECT_TRUE(result.empty()) << c.page;
        EXPECT_FALSE(tuto->hasBackAction());
    }
}

TEST_F(PopupTutoTest, ThePictureFollowsTheLanguageAndFallsBackToEnglish) {
    struct Case {
        const char* lang;
        const char* frame;
    };
    for (const Case& c : {Case{"en", "en"}, Case{"fr", "fr"}, Case{"de", "en"}}) {
        Texts::setLang(c.lang);
        auto tuto = open();
        EXPECT_EQ(tuto->image()->currentLabel(), c.frame) << c.lang;
        // Closing before the next language matters because each round shows a popup under the same
        // id.
        click(tuto->btnPlay());
        advance(1000);
    }
}

TEST_F(PopupTutoTest, TextsReloadedWhileOpenShowThePageAgain) {
    auto tuto = open();
    click(tuto->btnNext());
    Texts::setLang("fr");
    Texts::processFile("texts.xml", readFile(VELTO_DATA_DIR "/texts/fr/texts.xml"));
    Texts::onLoaded().dispatch();
    EXPECT_EQ(tuto->page(), 2);
    EXPECT_EQ(tuto->image()->currentLabel(), "fr");
    EXPECT_EQ(tuto->txtTitle()->text(), Texts::get("POPUP_TUTO_PAGE2_TITLE"));
    EXPECT_EQ(tracker->pages.back(), "play:tuto/page2");
    // Three views: page 1 on opening, page 2 after Next, and page 2 again when the reload shows it
    // anew.
    EXPECT_EQ(tracker->pages.size(), 3u);
    click(tuto->btnPlay());
    advance(1000);
    // Closed, it no longer follows the texts.
    Texts::onLoaded().dispatch();
    EXPECT_EQ(tracker->pages.size(), 3u);
}

}  // namespace
}  // namespace velto
