/*
 * Checks how the header's widgets react to what happens around them: a new profile, ranking news,
 * a network warning, passing time, mouse clicks and a change of page. A test usually changes
 * static state such as the player or the configuration, dispatches the matching signal and then
 * reads the widget. The order is essential, because the change itself notifies nobody. Visibility
 * and place are separate facts: a widget may be visible, and still count as shown in the header
 * only when the header container is its parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "classes/RankingManager.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "utils/Config.h"
#include "view/HUD/HUDAchievements.h"
#include "view/HUD/HUDConnection.h"
#include "view/HUD/HUDCredits.h"
#include "view/HUD/HUDFullScreen.h"
#include "view/HUD/HUDSurvey.h"
#include "view/HUD/HUDSystem.h"
#include "view/HUD/HUDTopRanking.h"
#include "view/HUD/HUDXP.h"
#include "view/Tooltip.h"
#include "view/game/AnimLevelUp.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class HUDWidgetsTest : public test::WayInWorld {
  protected:
    // Achievements are static, and an unlocked one would otherwise be found by the next test.
    void TearDown() override {
        AchievementManager::reset();
        test::WayInWorld::TearDown();
    }
    template <class T>
    std::shared_ptr<T> widget(const std::string& key) {
        // An unknown key throws, while a known key with another widget type gives null. A test
        // that uses the result without a check relies on both being right.
        return std::dynamic_pointer_cast<T>(ui->hudItems().at(key));
    }
    bool inHeader(const std::string& key) {
        // Compares the parent itself, since a widget the header has left out still sits in
        // hudItems().
        return ui->hudItems().at(key)->parent() == ui->container_header().get();
    }
    // A profile reply: the player's figures, from then on the header's.
    void profile(const std::function<void(Player&)>& change) {
        // The figures are complete before the signal goes out, because its listeners read the
        // player while it is dispatched.
        Player::me()->infoLoaded = true;
        change(*Player::me());
        Player::updated().dispatch();
    }
    std::shared_ptr<HUDCredits> credits() { return widget<HUDCredits>("credits"); }
};

TEST_F(HUDWidgetsTest, EachWidgetShowsOnlyWhileItsConditionHolds) {
    ui->onPageChanged("home");
    // Each row gives the state on the home page, a change that must bring the widget in and, where
    // there is one, a change that must take it out again. A null makeFalse skips the last part.
    const struct {
        const char* key;
        bool before;
        std::function<void()> makeTrue;
        std::function<void()> makeFalse;
    } cases[] = {
        {"credits", true, [] {}, nullptr},
        {"coins", true, [] {}, nullptr},
        {"xp", true, [] {}, nullptr},
        {"tournament", false, [] { Player::updated().dispatch(); }, nullptr},
        {"topRanking", false,
         [] {
             // Both differences are 0 on purpose: having ranking data is enough to show the
             // button, even if no rank has moved.
             RankingManager::rankingData() =
                 rt::Value::object({{"global", rt::Value::object({{"rankDiff", 0}})},
                                    {"week", rt::Value::object({{"rankDiff", 0}})}});
             RankingManager::onRankingUpdated().dispatch();
         },
         nullptr},
        {"survey", false,
         [this] { profile([](Player& p) { p.surveyUrl = "https://survey.test/1"; }); },
         [this] { profile([](Player& p) { p.surveyUrl.reset(); }); }},
        {"connection", false,
         [] {
             Device::networkStatus = "weak";
             Device::onNetworkStatus().dispatch();
         },
         [] {
             Device::networkStatus = "ok";
             Device::onNetworkStatus().dispatch();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto item = ui->hudItems().at(c.key);
        EXPECT_EQ(item->visible(), c.before);
        EXPECT_EQ(inHeader(c.key), c.before);
        c.makeTrue();
        EXPECT_TRUE(item->visible());
        // The widget asked for the header again: it is placed without any other rebuild.
        EXPECT_TRUE(inHeader(c.key));
        // Calling an empty std::function would throw, so rows without a way back stop here.
        if (c.makeFalse) {
            c.makeFalse();
            EXPECT_FALSE(item->visible());
            EXPECT_FALSE(inHeader(c.key));
        }
    }
}

TEST_F(HUDWidgetsTest, AchievementsShowOnceLoadedAndBlinkAfterANewOne) {
    // The first emplace turns the absent collection into an empty, loaded one. The second puts an
    // achievement into it, which would not be possible before.
    AchievementManager::achievements().emplace();
    AchievementManager::achievements()->emplace("FIRST_GAME", Achievement("FIRST_GAME", 2));
    auto button = HUDAchievements::create();
    EXPECT_TRUE(button->visible());
    EXPECT_EQ(button->txtPercent()->text(), "0%");
    // One step out of the two the achievement was created with, hence the 50% expected below.
    AchievementManager::unlock("FIRST_GAME", 1);
    EXPECT_TRUE(button->isBlinking());
    EXPECT_TRUE(button->marker()->visible());
    // The marker takes the place of the percentage while the button blinks. The text is already up
    // to date underneath, ready for the click that brings it back.
    EXPECT_FALSE(button->txtPercent()->visible());
    EXPECT_EQ(button->txtPercent()->text(), "50%");
    EXPECT_EQ(button->lastId(), "FIRST_GAME");
    click(button);
    EXPECT_FALSE(button->isBlinking());
    EXPECT_FALSE(button->marker()->visible());
    EXPECT_TRUE(button->txtPercent()->visible());
    EXPECT_EQ(button->lastId(), "");
}

TEST_F(HUDWidgetsTest, CountdownTicksEveryWholeSecondThenRefreshesTheTokensOnce) {
    profile([](Player& p) {
        p.nbTokens = 2;
        // 125.7 seconds are shown as 00:02:05, since a part of a second is dropped. After 124
        // seconds 1.7 remain and nothing is sent. The next tick leaves 0.7, which reads as zero,
        // and the refresh goes out then.
        p.dtNextToken = Updater::totalTime() + 125700;
    });
    auto w = credits();
    EXPECT_EQ(w->tf()->text(), "2");
    EXPECT_TRUE(w->countDown()->visible());
    EXPECT_EQ(w->shownCountdown(), "00:02:05");
    EXPECT_EQ(Tooltip::textIdOf(w), "TOOLTIP_HUD_CREDITS_COUNTDOWN");
    advance(1000);
    EXPECT_EQ(w->shownCountdown(), "00:02:04");
    advance(123000);
    EXPECT_FALSE(http.hasCall("getTokens"));
    advance(1000);
    EXPECT_EQ(http.countCalls("getTokens"), 1);
    EXPECT_FALSE(w->countDown()->visible());
    // The request gets no reply here, and still the countdown must not ask again while it waits.
    advance(5000);
    EXPECT_EQ(http.countCalls("getTokens"), 1);
}

TEST_F(HUDWidgetsTest, CountdownUnderOneSecondEndsInOneRefreshNotAnEndlessTick) {
    // Less than one second means zero whole seconds from the start. The refresh must wait for the
    // 400 ms to pass: no request after 300, one after 500.
    profile([](Player& p) { p.dtNextToken = Updater::totalTime() + 400; });
    auto w = credits();
    EXPECT_TRUE(w->countDown()->visible());
    advance(300);
    EXPECT_FALSE(http.hasCall("getTokens"));
    advance(200);
    EXPECT_EQ(http.countCalls("getTokens"), 1);
    EXPECT_FALSE(w->countDown()->visible());
    EXPECT_EQ(Tooltip::textIdOf(w), "TOOLTIP_HUD_CREDITS_FULL");
    advance(10000);
    EXPECT_EQ(http.countCalls("getTokens"), 1);
}

TEST_F(HUDWidgetsTest, CountdownShowsThreeDigitHoursAndNothingWithoutAPendingToken) {
    // The half second on top keeps the display at 101:00:00; without it the slightest passage of
    // time would give 100:59:59.
    profile([](Player& p) { p.dtNextToken = Updater::totalTime() + 101.0 * 3600 * 1000 + 500; });
    EXPECT_EQ(credits()->shownCountdown(), "101:00:00");
    // A date of 0 stands for no token on the way: the countdown goes, the tooltip says the credits
    // are full and no refresh follows.
    profile([](Player& p) { p.dtNextToken = 0; });
    EXPECT_FALSE(credits()->countDown()->visible());
    EXPECT_EQ(Tooltip::textIdOf(credits()), "TOOLTIP_HUD_CREDITS_FULL");
    advance(3000);
    EXPECT_FALSE(http.hasCall("getTokens"));
}

TEST_F(HUDWidgetsTest, SwitchedOffCountdownStopsTickingUntilSwitchedOnAgain) {
    profile([](Player& p) { p.dtNextToken = Updater::totalTime() + 3500; });
    credits()->hideCountdown();
    // A countdown that stands still is not shown: it would read a time already gone.
    EXPECT_FALSE(credits()->countDown()->visible());
    // Well past the 3.5 seconds of the date, so a countdown still running in secret would have
    // sent its request by now.
    advance(5000);
    EXPECT_FALSE(http.hasCall("getTokens"));
    profile([](Player& p) { p.dtNextToken = Updater::totalTime() + 2500; });
    credits()->showCountdown();
    // 2.5 seconds hold two whole ones, so the second tick ends the countdown and 2.1 seconds are
    // enough to see the request.
    advance(2100);
    EXPECT_EQ(http.countCalls("getTokens"), 1);
}

TEST_F(HUDWidgetsTest, LevelGaugeFollowsTheExperience) {
    auto xp = widget<HUDXP>("xp");
    // Until a profile has arrived the gauge is fully transparent, because it has no figures to
    // show.
    EXPECT_EQ(xp->alpha(), 0);
    // XP_STEPS is "100,250": level 2 runs from 100 to 250.
    profile([](Player& p) {
        p.xp = 175;
        p.level = 2;
    });
    EXPECT_EQ(xp->alpha(), 1);
    EXPECT_EQ(xp->txtLevel()->text(), "2");
    int frames = xp->clipMask()->totalFrames();
    // 175 lies halfway between 100 and 250, so the mask stands halfway along the frames that start
    // at 2. With 101 frames, for example, that is 2 + 50 = 52.
    EXPECT_EQ(xp->clipMask()->currentFrame(), 2 + (frames - 1) / 2);
    EXPECT_EQ(Tooltip::textIdOf(xp), "TOOLTIP_HUD_XP");
    profile([](Player& p) {
        p.xp = 400;
        p.level = 3;
    });
    // Beyond the last step there is no next level to measure against. The mask then goes to frame
    // 1, which lies outside the range used for progress.
    EXPECT_EQ(xp->clipMask()->currentFrame(), 1);
    EXPECT_EQ(Tooltip::textIdOf(xp), "TOOLTIP_HUD_XP_MAX");
}

TEST_F(HUDWidgetsTest, WorldRankingOpensTheTabOfTheRankThatChanged) {
    auto button = widget<HUDTopRanking>("topRanking");
    const struct {
        int global, week;
        const char* type;
    } cases[] = {{0, 3, "WEEK"}, {2, 0, "GLOBAL"}, {2, 3, "GLOBAL"}, {0, 0, "WEEK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RankingManager::rankingData() =
            rt::Value::object({{"global", rt::Value::object({{"rankDiff", c.global}})},
                               {"week", rt::Value::object({{"rankDiff", c.week}})}});
        RankingManager::onRankingUpdated().dispatch();
        EXPECT_EQ(button->marker()->visible(), c.global != 0 || c.week != 0);
        EXPECT_EQ(button->clickType(), c.type);
        // The click clears marker and blinking, so each row starts from a quiet button and its
        // marker can come only from its own ranking data.
        click(button);
        EXPECT_FALSE(button->marker()->visible());
        EXPECT_FALSE(button->isBlinking());
    }
}

TEST_F(HUDWidgetsTest, SurveyClickClearsTheSurveyAndLeavesTheHeader) {
    ui->onPageChanged("home");
    profile([](Player& p) {
        p.surveyUrl = "https://survey.test/2";
        p.surveyId = 0;
    });
    ASSERT_TRUE(inHeader("survey"));
    click(widget<HUDSurvey>("survey"));
    // The address is optional, and this tests that it is absent, not that it is empty. The header
    // drops the button in the same click, without a page change.
    EXPECT_FALSE(Player::me()->surveyUrl);
    EXPECT_FALSE(inHeader("survey"));
}

TEST_F(HUDWidgetsTest, TheTutorialButtonOpensTheTutorialAtItsFirstPage) {
    ui->onPageChanged("home");
    auto button = ui->hudItems().find("tuto");
    // The search result is checked first, because following an end iterator in the next line would
    // be undefined.
    ASSERT_NE(button, ui->hudItems().end()) << "the desktop header has a tutorial button";
    click(std::dynamic_pointer_cast<rt::MovieClip>(button->second));
    EXPECT_TRUE(PopupManager::isOpened("popup_tuto"));
}

TEST_F(HUDWidgetsTest, OnMobileTheSettingsButtonIsLargerExceptInAGame) {
    // The device type is set before the button is created. The button is not part of the header
    // here; it hears of pages through the navigation signal.
    Device::type = Device::TYPE_MOBILE;
    auto settings = HUDSystem::create();
    const struct {
        const char* page;
        double scale;
    } cases[] = {{"home", 1.2}, {"game", 1}, {"login", 1.2}};
    // The login page follows the game page to show that the larger size comes back after a game.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Navigation::pageChanged().dispatch(c.page);
        EXPECT_DOUBLE_EQ(settings->scaleX(), c.scale);
    }
}

// The level gauge's debug click, only once the loaded configuration turned debug mode on.
TEST_F(HUDWidgetsTest, DebugClicksOnTheLevelGaugePlayTheLevelUp) {
    auto xp = widget<HUDXP>("xp");
    auto clickWith = [&xp](bool ctrl, bool shift) {
        rt::MouseEvent e(rt::MouseEvent::CLICK);
        e.ctrlKey = ctrl;
        e.shiftKey = shift;
        xp->dispatchEvent(e);
    };
    // Returns the last animation in child order, the topmost one, or null when the container has
    // none.
    auto lastAnim = [this]() -> std::shared_ptr<AnimLevelUp> {
        std::shared_ptr<AnimLevelUp> found;
        for (const auto& child : ui->container_popups()->children()) {
            if (auto anim = std::dynamic_pointer_cast<AnimLevelUp>(child)) {
                found = anim;
            }
        }
        return found;
    };
    auto startAt = [this] {
        profile([](Player& p) {
            p.xp = 175;
            p.level = 2;
        });
    };

    // Debug mode before any configuration arrived is not the configuration's word.
    Config::resetForTests();
    Config::setValue("XP_STEPS", "100,250");
    Config::setDEBUG(true);
    startAt();
    clickWith(true, true);
    EXPECT_EQ(Player::me()->level, 2);
    EXPECT_FALSE(lastAnim());

    Config::setValues(rt::Value::object({{"DEBUG", true}, {"XP_STEPS", "100,250"}}));
    // Starting from level 2 with 175 points, control plays the animation and changes nothing.
    // Shift goes up to level 3 at its first point, 250. Both together go back to the start of the
    // current level, 100. A click without keys does nothing.
    const struct {
        const char* keys;
        bool ctrl, shift;
        int level, xp;
        int animLevel;  // 0: none
    } cases[] = {
        {"none", false, false, 2, 175, 0},
        {"control", true, false, 2, 175, 2},
        {"shift", false, true, 3, 250, 3},
        {"both", true, true, 2, 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        startAt();
        for (const auto& child : ui->container_popups()->children()) {
            if (auto anim = std::dynamic_pointer_cast<AnimLevelUp>(child)) {
                // Earlier animations are disposed of and then removed, so that lastAnim() can find
                // only one made by this row's click. The container is emptied after the loop,
                // since removing children while walking over them would upset the iteration.
                anim->dispose();
            }
        }
        ui->container_popups()->removeChildren();
        clickWith(c.ctrl, c.shift);
        EXPECT_EQ(Player::me()->level, c.level);
        EXPECT_EQ(Player::me()->xp, c.xp);
        // The gauge followed the new level at once.
        EXPECT_EQ(xp->txtLevel()->text(), std::to_string(c.level));
        auto anim = lastAnim();
        if (c.animLevel == 0) {
            EXPECT_FALSE(anim);
        } else {
            ASSERT_TRUE(anim);
            EXPECT_EQ(anim->nextLevel(), c.animLevel);
        }
    }

    // With debug mode switched off by the configuration, the shift click that raised the level
    // above must leave it at 2.
    Config::setValues(rt::Value::object({{"DEBUG", false}}));
    startAt();
    ui->container_popups()->removeChildren();
    clickWith(false, true);
    EXPECT_EQ(Player::me()->level, 2);
    EXPECT_FALSE(lastAnim());
}

// The full-screen switch goes through the display host, whose refusal leaves the window as it
// was with the reason shown; the tooltip follows every change, also one the window made.
TEST_F(HUDWidgetsTest, TheFullScreenSwitchTogglesTheDisplayStateOrSaysWhyNot) {
    ui->onPageChanged("home");
    ASSERT_TRUE(inHeader("fullScreen"));
    auto button = widget<HUDFullScreen>("fullScreen");
    std::vector<rt::StageDisplayState> asked;
    bool granted = true;
    // The switch records each request and answers with the current value of granted, which is
    // captured by reference so that every row can change the answer.
    stage->setDisplayStateSwitch([&](rt::StageDisplayState state) {
        asked.push_back(state);
        return granted;
    });
    using State = rt::StageDisplayState;
    EXPECT_EQ(Tooltip::textIdOf(button), "TOOLTIP_FULLSCREEN_OFF");
    // The refused click comes last because its error popup stays open; placed earlier, it would
    // spoil the rows that expect none.
    const struct {
        bool granted;
        State after;
        const char* tooltip;
        bool errorShown;
    } clicks[] = {
        {true, State::FULL_SCREEN_INTERACTIVE, "TOOLTIP_FULLSCREEN_ON", false},
        {true, State::NORMAL, "TOOLTIP_FULLSCREEN_OFF", false},
        {false, State::NORMAL, "TOOLTIP_FULLSCREEN_OFF", true},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.tooltip + std::string(c.granted ? " granted" : " refused"));
        granted = c.granted;
        click(button);
        EXPECT_EQ(stage->displayState(), c.after);
        EXPECT_EQ(Tooltip::textIdOf(button), c.tooltip);
        EXPECT_EQ(PopupManager::isOpened(HUDFullScreen::POPUP_NOT_WORKING), c.errorShown);
    }
    // The refused request is in the list too: the host was asked, and its answer is what kept the
    // state at normal.
    EXPECT_EQ(asked, (std::vector<State>{State::FULL_SCREEN_INTERACTIVE, State::NORMAL,
                                         State::FULL_SCREEN_INTERACTIVE}));
    stage->displayStateChanged(State::FULL_SCREEN_INTERACTIVE);
    EXPECT_EQ(Tooltip::textIdOf(button), "TOOLTIP_FULLSCREEN_ON");
    // The switch refers to local variables of this test, so the stage must drop it before they go
    // out of scope.
    stage->setDisplayStateSwitch(nullptr);
}

}  // namespace
}  // namespace velto
