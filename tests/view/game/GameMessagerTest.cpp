/*
 * Exercises the message banner of a live game screen: where it sits, which frame it shows, how it
 * flips and fades, and what happens when messages meet. Messages go in through setMessage or the
 * game's own events, and run() then moves the manual clock so that timers and tweens play out. The
 * tests read the result from the banner's text, parent, label and rotation. Durations are in
 * milliseconds, and the checks are placed just before or after the moments when a hide, a flip or
 * a waiting message is due.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/achievements/AchievementManager.h"
#include "utils/Device.h"
#include "view/achievements/AchievementBadge.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

class GameMessagerTest : public test::GameScreenWorld {
  protected:
    GameMessager& banner() { return *view->messager(); }
    // A hidden banner reads as "-", because its text field may still hold the last message. A
    // banner that is fading out still counts as shown.
    std::string shown() {
        return banner().visible() ? banner().txtMessages()->text() : std::string("-");
    }
    void TearDown() override {
        // The quality is static and would carry over into the next test.
        Device::quality = Device::QUALITY_HIGH;
        GameScreenWorld::TearDown();
    }
};

TEST_F(GameMessagerTest, AnErrorHoldsTheBannerAndWhatWaitedComesInItsOrder) {
    banner().setMessage("Connection lost", 0, "ERROR");
    EXPECT_EQ(banner().currentLabel(), "ERROR");
    EXPECT_EQ(banner().parent()->name(), "container_messager_bottom");
    run(200);
    banner().setMessage("first", 10000);
    run(700);
    banner().setMessage("second", 10000);
    // 3.9 s in by now, so the error's 5 s are still running and both later messages are waiting.
    run(3000);
    EXPECT_EQ(shown(), "Connection lost") << "nothing cuts an error short";
    // The error's 5 s, its fade, then each waiting message in turn.
    run(2300);
    EXPECT_EQ(shown(), "first");
    EXPECT_EQ(banner().parent()->name(), "container_messager_top");
    // The 10 s asked for by the first message do not hold back the second, which replaces it
    // within this second.
    run(1000);
    EXPECT_EQ(shown(), "second");
    run(3000);
    EXPECT_EQ(shown(), "second");
}

TEST_F(GameMessagerTest, ANewMessageCancelsThePreviousHide) {
    banner().setMessage("one", 1000);
    run(800);
    banner().setMessage("two", 1000);
    // 1.6 s in: the first message's hide was due at 1 s, the second's is due at 1.8 s. Had the old
    // timer survived, the banner would be gone here.
    run(800);
    EXPECT_EQ(shown(), "two");
    run(800);
    EXPECT_EQ(shown(), "-");
}

// Where each type of message shows, in which frame, and how it comes and goes at each quality.
TEST_F(GameMessagerTest, EachTypeHasItsPlaceFrameAndAnimation) {
    struct Case {
        const char* type;
        bool gameOver;
        int quality;
        const char* place;
        const char* frame;
        bool flips, fades;
    };
    constexpr int HIGH = Device::QUALITY_HIGH, MEDIUM = Device::QUALITY_MEDIUM;
    constexpr int LOW = Device::QUALITY_LOW;
    const char* top = "container_messager_top";
    const char* bottom = "container_messager_bottom";
    // An empty or unknown type falls back to the NORMAL frame at the top. ERROR and BOTTOM go to
    // the bottom whatever the game's state, and once the game is over for the local player NORMAL
    // and QUALIF go there too.
    const Case cases[] = {
        {"NORMAL", false, HIGH, top, "NORMAL", true, true},
        {"", false, HIGH, top, "NORMAL", true, true},
        {"QUALIF", false, HIGH, top, "QUALIF", true, true},
        {"DEBUG", false, HIGH, top, "DEBUG", true, true},
        {"BOTTOM", false, HIGH, bottom, "BOTTOM", true, true},
        {"ERROR", false, HIGH, bottom, "ERROR", true, true},
        {"A_TYPE_WITH_NO_FRAME", false, HIGH, top, "NORMAL", true, true},
        {"NORMAL", true, HIGH, bottom, "NORMAL", true, true},
        {"QUALIF", true, HIGH, bottom, "QUALIF", true, true},
        // The timed hide fades only at the highest quality; the flip needs medium.
        {"NORMAL", false, MEDIUM, top, "NORMAL", true, false},
        {"NORMAL", false, LOW, top, "NORMAL", false, false},
        {"ERROR", false, LOW, bottom, "ERROR", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.gameOver ? " game over" : "") + " quality " +
                     std::to_string(c.quality));
        // A fresh screen for each case, so that the banner starts hidden and flips from 90. The
        // quality is set afterwards because TearDown puts it back to high.
        TearDown();
        SetUp();
        Device::quality = c.quality;
        if (c.gameOver) {
            game->endForLocalPlayer();
        }
        const bool error = std::string(c.type) == "ERROR";
        banner().setMessage("Hello", error ? 0 : 1000, c.type);
        EXPECT_TRUE(banner().visible());
        EXPECT_EQ(banner().parent()->name(), c.place);
        EXPECT_EQ(banner().currentLabel(), c.frame);
        EXPECT_EQ(banner().rotationX(), c.flips ? 90 : 0) << "a hidden banner flips in from 90";
        run(750);
        EXPECT_EQ(banner().rotationX(), 0);
        // An error given no duration stays 5 s.
        run((error ? 5000 : 1000) - 750 + 100);
        // 100 ms past the end of the display time, 1.1 s in or 5.1 s for an error: a fading banner
        // is still visible but no longer opaque, one without a fade is already gone.
        EXPECT_EQ(banner().visible(), c.fades) << "still fading out";
        if (c.fades) {
            EXPECT_LT(banner().alpha(), 1);
        }
        run(500);
        EXPECT_FALSE(banner().visible());
    }
}

TEST_F(GameMessagerTest, ASecondMessageFlipsInFreshAndOneWithoutDurationStays) {
    toBuzzTime();
    banner().setMessage("first", 0);
    run(300);
    banner().setMessage("second", 0);
    EXPECT_EQ(shown(), "second") << "replaced at once";
    EXPECT_EQ(banner().rotationX(), 180) << "a visible banner flips from 180";
    run(450);
    shot("banner-flip");
    run(60000);
    EXPECT_EQ(shown(), "second") << "a message without duration stays until the next";
    // Sent through the game's event instead of setMessage, so the link from game to banner is
    // tested as well.
    game->onMessageReceived.dispatch("", nullptr, std::nullopt, "");
    run(600);
    EXPECT_EQ(shown(), "-") << "an empty message hides the banner";
    banner().setMessage("again", 0);
    // The game leaves buzz time first so that entering it is a real change of state.
    game->setState(LiveGame::STATE_INACTIVE);
    game->setState(LiveGame::STATE_BUZZ_TIME);
    run(600);
    EXPECT_EQ(shown(), "-") << "buzz time hides the banner";
}

// A goal message names an achievement: its goal text with the player's count, and its badge.
TEST_F(GameMessagerTest, AGoalShowsTheAchievementsGoalWithItsCountAndBadge) {
    Texts::processFile("goal.xml", R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
        <text id="ACHIEVEMENT_GLOVE_7_GOAL" en="$0 perfect knock-outs so far"/>
        </texts></datas>)");
    // Three counts of the statistic, which the $0 in the text turns into "3".
    for (int i = 0; i < 3; ++i) {
        Player::me()->addStat("nbPerfectKo");
    }
    // For the GOAL type the first argument is an achievement id, not the text to show.
    banner().setMessage("GLOVE_7", 3000, "GOAL");
    EXPECT_EQ(banner().currentLabel(), "GOAL");
    EXPECT_EQ(shown(), "3 perfect knock-outs so far");
    auto holder = banner().findChild<rt::DisplayObjectContainer>("container_badge");
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->numChildren(), 1);
    auto badge = std::dynamic_pointer_cast<AchievementBadge>(holder->getChildAt(0));
    ASSERT_TRUE(badge);
    ASSERT_TRUE(badge->achievement());
    EXPECT_EQ(badge->achievement()->id, "GLOVE_7");
    EXPECT_FALSE(badge->displayTooltip());
    EXPECT_TRUE(badge->displayCategory());
    EXPECT_FALSE(badge->locked());
    run(800);
    shot("goal-banner");
    // A second goal replaces the badge rather than piling up.
    banner().setMessage("GLOVE_8", 3000, "GOAL");
    ASSERT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<AchievementBadge>(holder->getChildAt(0))->achievement()->id,
              "GLOVE_8");
}

TEST_F(GameMessagerTest, ADisposedBannerShowsNothingThatWaited) {
    banner().setMessage("Connection lost", 0, "ERROR");
    banner().setMessage("waiting", 10000);
    banner().dispose();
    // Long enough for the error's 5 s and its fade, after which the waiting message would have
    // come up.
    run(8000);
    // The text is read directly, since shown() gives "-" for a hidden banner whatever text it
    // holds.
    EXPECT_NE(banner().txtMessages()->text(), "waiting");
    EXPECT_FALSE(rt::Tweener::isTweening(static_cast<const rt::Tweenable*>(&banner())));
}

}  // namespace
}  // namespace velto
