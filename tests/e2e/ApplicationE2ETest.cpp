#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/core/Clock.h"
#include "support/ApplicationTest.h"
#include "utils/Log.h"
#include "view/game/GameView.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"

namespace velto {
namespace {

// The application as `velto` runs it: its own launcher wiring, nothing installed by the test.
class ApplicationE2ETest : public test::ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        control(R"({"gameMode":"scripted"})");
    }
    // From a first launch to a seated game on the catalogue's first playlist.
    LiveGame* joinAGame() {
        launch();
        EXPECT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
        if (!login) {
            return nullptr;
        }
        tap(login->findChild<rt::DisplayObject>("btnGuest"));
        EXPECT_TRUE(runUntil(atHome)) << Navigation::currentPageName();
        passIntro();
        PlaylistManager::load();
        EXPECT_TRUE(runUntil([] { return PlaylistManager::playlists().has_value(); }));
        auto entry =
            PlaylistManager::findBestPlaylistData(PlaylistManager::playlists()->begin()->first);
        if (!entry || !PlaylistManager::action(entry)) {
            return nullptr;
        }
        passTheWayIn();
        EXPECT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
            << logTail();
        return LiveGame::instance();
    }
    static bool atHome() {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded();
    }
};

TEST_F(ApplicationE2ETest, AGuestPlaysAWholePublicGameAndComesBackHome) {
    // First launch: the login page, and the guest button by a tap.
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
    auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    ASSERT_TRUE(login);
    tap(login->findChild<rt::DisplayObject>("btnGuest"));
    ASSERT_TRUE(runUntil(atHome)) << Navigation::currentPageName();
    passIntro();
    const int account = Player::me()->AMFUserId;
    ASSERT_GT(account, 0);
    quit();

    // Second launch on the same store and device: home at once, as the same account.
    launch();
    ASSERT_TRUE(runUntil(atHome)) << Navigation::currentPageName();
    EXPECT_EQ(Player::me()->AMFUserId, account);
    ASSERT_TRUE(runUntil([] { return Player::me()->nbTokens > 0; }));
    const int tokensBefore = Player::me()->nbTokens;

    // A play request on the catalogue's first playlist; from here on only the application.
    PlaylistManager::load();
    ASSERT_TRUE(runUntil([] { return PlaylistManager::playlists().has_value(); }));
    auto entry =
        PlaylistManager::findBestPlaylistData(PlaylistManager::playlists()->begin()->first);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(PlaylistManager::action(entry));
    passTheWayIn();
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
        << "the game server was not joined\n"
        << logTail();
    EXPECT_EQ(Navigation::currentPageName(), "game");
    LiveGame* game = LiveGame::instance();

    // The director plays the game step by step until it is over for the local player.
    std::vector<LiveGame::State> states;
    bool seated = false;
    rt::ScopedConnection seen = game->onStateChanged.add([&](LiveGame::State s) {
        states.push_back(s);
        seated = seated || game->myPupitre() != nullptr;
    });
    for (int turn = 0; turn < 400; ++turn) {
        LiveGame::State s = game->state();
        if (s == LiveGame::STATE_WIN || s == LiveGame::STATE_LOSE ||
            s == LiveGame::STATE_END_GAME) {
            break;
        }
        control(R"({"gameSteps":1})");
        for (int i = 0; i < 8; ++i) {
            frame();
        }
    }
    EXPECT_TRUE(seated) << "the local player was never seated";
    auto has = [&](LiveGame::State state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    EXPECT_TRUE(has(LiveGame::STATE_BUZZ_TIME));
    EXPECT_TRUE(has(LiveGame::STATE_REVEAL));
    EXPECT_TRUE(has(LiveGame::STATE_QUALIF)) << "a round went to its qualification";
    ASSERT_TRUE(game->isEnded()) << game->state() << "\n" << logTail();

    // The back key leaves the game; the home page reloads the profile.
    bool refreshed = false;
    rt::ScopedConnection updated = Player::updated().add([&] { refreshed = true; });
    back();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }));
    EXPECT_FALSE(LiveGame::instance());
    ASSERT_TRUE(runUntil([&] { return refreshed; })) << "no profile reload after the game";
    EXPECT_EQ(Player::me()->AMFUserId, account);
    EXPECT_GE(Player::me()->nbTokens, 0);
    EXPECT_LE(Player::me()->nbTokens, tokensBefore);
}

// The local player plays through the screen only: the buzzer by a tap and by the space key,
// the typed answer by key events, a choice by a tap, at the places the screen shows them.
TEST_F(ApplicationE2ETest, ThePlayerBuzzesTypesAndPicksThroughTheGameScreen) {
    LiveGame* game = joinAGame();
    ASSERT_TRUE(game);
    auto page = std::dynamic_pointer_cast<GamePage>(Navigation::page(GamePage::NAME));
    ASSERT_TRUE(page);
    std::shared_ptr<GameView> view = page->gameView();
    ASSERT_TRUE(view);
    QuestionBox& box = *view->questionBox();

    // A player waits out the announcement of a question before the game goes on.
    double countdownEnd = 0;
    rt::ScopedConnection countdown =
        game->onCountdown.add([&](double ms) { countdownEnd = rt::Clock::current().now() + ms; });
    int buzzes = 0, typed = 0, picked = 0, questionsSeen = 0;
    std::string lastQuestion;
    bool answeredThis = false;
    std::vector<std::string> sent;
    for (int turn = 0; turn < 600; ++turn) {
        LiveGame::State s = game->state();
        if (s == LiveGame::STATE_WIN || s == LiveGame::STATE_LOSE ||
            s == LiveGame::STATE_END_GAME || game->isEnded()) {
            break;
        }
        std::string question =
            std::to_string(game->round()) + "." + std::to_string(game->questOrder());
        if (question != lastQuestion) {
            lastQuestion = question;
            answeredThis = false;
            ++questionsSeen;
        }
        if (s == LiveGame::STATE_BUZZ_TIME && !answeredThis && box.btnBuzz()->visible()) {
            // Past MIN_BUZZ_TIME, then a tap on the buzzer or the space key.
            for (int i = 0; i < 15; ++i) {
                frame();
            }
            if (buzzes % 2 == 0) {
                tap(box.btnBuzz());
            } else {
                host.stage().keyDown(32);
                frame();
                host.stage().keyUp(32);
            }
            ++buzzes;
            answeredThis = true;
            ASSERT_TRUE(runUntil([&] { return game->state() != LiveGame::STATE_BUZZ_TIME; }, 60))
                << "no answer to the buzz in question " << question << "\n"
                << logTail();
            continue;
        }
        if (s == LiveGame::STATE_ANSWER_TIME && box.answerBox()->btnSend()->visible()) {
            // The simulated phone types on the client's own keyboard, which opens with the
            // answer; a hardware keyboard types into the field.
            if (VKeyboard::isActive()) {
                typeText("queen");
                tap(VKeyboard::instance()->board()->keyOf("#ENTER"));
            } else {
                tap(box.answerBox()->txtInput());
                host.stage().textInput("Queen");
                frame();
                host.stage().keyDown(13);
                host.stage().keyUp(13);
            }
            frame();
            EXPECT_EQ(box.answerBox()->clip()->currentLabel(), "ANSWERED");
            ++typed;
            continue;
        }
        if (s == LiveGame::STATE_SQUARE_TIME && box.squareAnswerBox()->visible() &&
            box.squareAnswerBox()->selectedId() < 0) {
            for (int i = 0; i < 15; ++i) {
                frame();
            }
            tap(box.squareAnswerBox()->button(2));
            EXPECT_EQ(box.squareAnswerBox()->button(2)->currentLabel(), "ANSWERED");
            ++picked;
            answeredThis = true;
            continue;
        }
        while (rt::Clock::current().now() < countdownEnd) {
            frame();
        }
        control(R"({"gameSteps":1})");
        for (int i = 0; i < 8; ++i) {
            frame();
        }
    }
    EXPECT_GT(questionsSeen, 1);
    EXPECT_GT(buzzes, 1) << "both the tap and the key buzzed";
    EXPECT_GT(typed, 0) << "a typed answer went out";
    EXPECT_GT(picked, 0) << "a choice was picked";
    EXPECT_TRUE(game->isEnded()) << game->state() << "\n" << logTail();
}

}  // namespace
}  // namespace velto
