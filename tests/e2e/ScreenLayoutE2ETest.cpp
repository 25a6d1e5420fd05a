/*
 * Walks one guest through the application, from login to home, the playlist popups, the nickname
 * entry, a full game, the results and a relaunch, and checks the layout at named moments on the
 * way. The fixture sets the server and device up before launch, and its check settles the screen,
 * gathers layout faults, takes a picture and records the moment's name in a shared set. The game
 * part is a polling loop: a turn reads the game's state, plays the move it calls for, or else lets
 * the director and the frames advance. The loop reads the same set to picture a moment only once,
 * and the end of the game reads it to prove the main moments came.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistEntry.h"
#include "support/ScreenClutter.h"
#include "support/ScriptedGameTest.h"
#include "utils/Texts.h"
#include "view/Interface.h"
#include "view/carousel/PlaylistView2.h"
#include "view/game/AnimLevelUp.h"
#include "view/game/CashAnswerBox.h"
#include "view/game/EndGamePanel.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/GameView.h"
#include "view/game/QuestionBox.h"
#include "view/game/SquareAnswerBox.h"
#include "view/game/TrackPreview.h"
#include "view/game/TrackPreviewScroller.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/popup/PopupAllPlaylists.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupUnlockPlaylist.h"

namespace velto {
namespace {

// One row of the parameter table. The language code also goes into picture names and test names,
// so it must keep to characters that GoogleTest accepts there: letters, digits and underscores.
struct Setting {
    bool phone;
    const char* lang;
};

// Every screen a new player meets on the way to a game, through the game and back, as the
// application lays it out at 800 x 480: no text or button lies under anything else, none hides
// another widget, none runs out of its box, and all lie on the screen. Driven by taps and keys,
// on a desktop computer and on a phone, in each shipped language.
class ScreenLayoutE2ETest : public test::ScriptedGameTest,
                            public ::testing::WithParamInterface<Setting> {
  protected:
    // The base set-up runs first, then the server settings, language and runtime are put in place
    // before the test body calls launch(). The phone is the device as the base leaves it; only the
    // desktop rows replace its runtime.
    void SetUp() override {
        ScriptedGameTest::SetUp();
        control(R"({"gameMode":"scripted","botSkill":1,"credits":{"tokens":7,"coins":55},
                    "config":{"VIRTUAL_KEYBOARD":false}})");
        device.setLanguage(std::string(GetParam().lang), std::nullopt);
        if (!GetParam().phone) {
            device.setRuntime("WIN 32,0,0,0", "Windows 10");
        }
    }
    void launchAndGoHome() {
        launch();
        ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
        ASSERT_TRUE(login);
        tap(login->findChild<rt::DisplayObject>("btnGuest"));
        // The page name alone is not enough: the ranking arrives on its own time, and a layout
        // read before it would miss part of the home page. The instance is tested for null before
        // it is asked.
        ASSERT_TRUE(runUntil([] {
            auto* home = HomePage::instance();
            return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded();
        })) << logTail();
        passIntro();
    }

    // The screen as it stands now, once its animations have settled.
    void expectClear(const std::string& moment, int settle = 30) {
        // The pointer leaves first, so that the settling time also covers whatever look it had
        // given to the widget under it.
        pointerAside();
        rest(settle);
        host.step(1);
        test::ScreenClutter screen(host.stage());
        std::string faults;
        // Faults are joined into one message and tested with EXPECT, so a cluttered screen reports
        // them together and the walk still goes on to the later screens.
        for (const std::string& f : screen.faults()) {
            faults += "  " + f + "\n";
        }
        EXPECT_TRUE(faults.empty()) << moment << ":\n" << faults;
        screenshot(std::string("layout-") + (GetParam().phone ? "phone-" : "desktop-") +
                   GetParam().lang + "-" + moment);
        // Recorded even when faults were found: the set tells which moments were reached, not
        // which ones passed.
        seen.insert(moment);
    }

    std::set<std::string> seen;
};

TEST_P(ScreenLayoutE2ETest, NoScreenOnTheWayThroughAGameIsCluttered) {
    launchAndGoHome();
    EqualizerRandom::seed(3);
    // The generator is shared with the lambda because Texts keeps the function beyond this
    // statement; the lambda's own copy of the pointer keeps the generator alive. Fixed seeds give
    // the same draws, hence the same text lengths to lay out, on each run.
    auto draws = std::make_shared<std::mt19937>(11);
    Texts::setRandom([draws] { return std::uniform_real_distribution<double>(0, 1)(*draws); });
    expectClear("home");

    // The chooser, the list of every playlist with a card chosen, and a locked playlist's offer.
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    expectClear("chooser");
    tap(chooser->selector()->btnAll());
    // The popup can be up before its rows are, and front() on an empty list is undefined, so the
    // wait asks for both.
    ASSERT_TRUE(runUntil([] {
        auto list = popupOf<PopupAllPlaylists>("popup_all_playlists");
        return list && !list->rows().empty();
    })) << logTail();
    auto list = popupOf<PopupAllPlaylists>("popup_all_playlists");
    expectClear("list");
    tap(list->rows().front());
    ASSERT_TRUE(runUntil([&] { return list->card() != nullptr; }));
    expectClear("list-card");
    tap(list->btnClose());
    ASSERT_TRUE(runUntil([] { return !hasPopup("popup_all_playlists"); }));
    rest();
    std::shared_ptr<PlaylistView2> locked, open;
    // Keeps the first card of each kind. Both kinds must be on offer, since one leads to the
    // unlock popup and the other into the game.
    for (const auto& card : chooser->cards()) {
        const std::string& type = card->data()->type;
        if (!locked && type == PlaylistEntry::LOCKED) {
            locked = card;
        }
        if (!open && (type == PlaylistEntry::OPENED || type == PlaylistEntry::FEATURED)) {
            open = card;
        }
    }
    ASSERT_TRUE(locked && open);
    // A card still sliding could move away from the point where the tap lands.
    chooser->selector()->topScroll().stop();
    tap(locked->btnAction());
    ASSERT_TRUE(runUntil([] { return hasPopup(PopupUnlockPlaylist::ID); })) << logTail();
    expectClear("unlock");
    tap(popupOf<PopupUnlockPlaylist>(PopupUnlockPlaylist::ID)->btnClose());
    ASSERT_TRUE(runUntil([] { return !hasPopup(PopupUnlockPlaylist::ID); }));
    rest();

    // The nickname entry, refused once, then the game.
    tap(open->btnAction());
    // Any of three things may follow the tap. A network popup has to be passed before the nickname
    // is asked for; a game that has already begun also ends this wait, and the nickname wait below
    // then fails with the log.
    ASSERT_TRUE(runUntil([] {
        return hasPopup("popup_save_pseudo") || hasPopup("popup_network") || LiveGame::instance();
    })) << logTail();
    passNetworkCheck();
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo"); })) << logTail();
    auto nickname = popupOf<PopupSavePseudo>("popup_save_pseudo");
    rest();
    tap(nickname->txtPseudo());
    // Two letters are refused, so the picture shows the popup with its error text. The same popup
    // then takes the second entry.
    typeText("ab");
    confirmEntry(nickname->btnOK());
    ASSERT_FALSE(nickname->txtError()->text().empty());
    expectClear("nickname");
    tap(nickname->txtPseudo());
    typeText("cde");
    confirmEntry(nickname->btnOK());
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    auto page = std::dynamic_pointer_cast<GamePage>(Navigation::page(GamePage::NAME));
    ASSERT_TRUE(page && page->gameView());
    LiveGame* game = LiveGame::instance();
    std::shared_ptr<GameView> view = page->gameView();
    QuestionBox& box = *view->questionBox();

    // The handler turns the time left into a moment on the clock: 3000 ms announced at 10000 gives
    // 13000. The connection is declared after the variable it writes to, so it is destroyed first
    // and cannot write to a dead local.
    double countdownEnd = 0;
    rt::ScopedConnection countdown =
        game->onCountdown.add([&](double ms) { countdownEnd = rt::Clock::current().now() + ms; });
    bool answeredThis = false;
    std::string lastQuestion;
    // Only asks, without recording: expectClear() adds the name. A branch must pass the same name
    // to both, or it would run again on later turns.
    auto first = [this](const std::string& moment) { return seen.count(moment) == 0; };
    // The bound turns a stalled game into a failed assertion after the loop instead of an endless
    // run. The state is read once per turn, so branches that fall through go on testing that same
    // value.
    for (int turn = 0; turn < 900 && !game->isEnded(); ++turn) {
        LiveGame::State s = game->state();
        // Round and order together name a question, as in "1.4"; a change of either allows a new
        // buzz.
        const std::string question =
            std::to_string(game->round()) + "." + std::to_string(game->questOrder());
        if (question != lastQuestion) {
            lastQuestion = question;
            answeredThis = false;
        }
        const auto seated =
            std::count_if(game->pupitres().begin(), game->pupitres().end(),
                          [](const PupitrePtr& p) { return p->player() != nullptr; });
        // Waits for six desks with a player, so that the waiting screen is checked well filled.
        if (s == LiveGame::STATE_INITIALIZED && seated >= 6 && first("waiting")) {
            expectClear("waiting", 60);
        }
        if (s == LiveGame::STATE_BUZZ_TIME && !answeredThis && box.btnBuzz()->visible()) {
            rest(15);
            if (first("question")) {
                // No further settling here: the rest above has done it, and the time to buzz is
                // running.
                expectClear("question", 0);
            }
            tap(box.btnBuzz());
            answeredThis = true;
            // The result is left unread: if the state has not changed in time, the loop simply
            // goes on, and answeredThis prevents a second buzz on this question.
            runUntil([&] { return game->state() != LiveGame::STATE_BUZZ_TIME; }, 60);
            continue;
        }
        if (s == LiveGame::STATE_ANSWER_TIME && box.answerBox()->btnSend()->visible()) {
            tap(box.answerBox()->txtInput());
            typeText(answerHeard(*game));
            if (first("answer")) {
                expectClear("answer", 0);
            }
            pressKey(13);
            frame();
            continue;
        }
        // A negative id means that no choice is selected yet, which keeps the player from choosing
        // twice.
        if (s == LiveGame::STATE_SQUARE_TIME && box.squareAnswerBox()->visible() &&
            box.squareAnswerBox()->selectedId() < 0) {
            rest(15);
            if (first("choices")) {
                expectClear("choices", 0);
            }
            const std::string answer = answerHeard(*game);
            for (int i = 0; i < 4; ++i) {
                auto label = box.squareAnswerBox()->button(i)->findChild<rt::TextField>("__label");
                if (label && label->text() == answer) {
                    tap(box.squareAnswerBox()->button(i));
                }
            }
            answeredThis = true;
            if (first("choices-answered")) {
                expectClear("choices-answered", 10);
            }
            continue;
        }
        if (s == LiveGame::STATE_REVEAL && first("reveal")) {
            expectClear("reveal", 30);
        }
        // The reveal looks different with the choice buttons up, so it has a moment of its own. If
        // the first reveal already shows them, both moments are taken in the same turn.
        if (s == LiveGame::STATE_REVEAL && box.squareAnswerBox()->visible() &&
            first("reveal-choices")) {
            expectClear("reveal-choices", 30);
        }
        if (s == LiveGame::STATE_QUALIF && game->round() == 1 && first("qualification")) {
            expectClear("qualification", 150);
        }
        if (game->round() == 3 && view->fightBar() && s == LiveGame::STATE_REVEAL &&
            first("duel")) {
            expectClear("duel", 90);
        }
        if (rt::Clock::current().now() < countdownEnd) {
            // The end is read again on each pass, so a countdown announced meanwhile lengthens the
            // wait. The turn then starts over with a fresh state.
            while (rt::Clock::current().now() < countdownEnd) {
                frame();
            }
            continue;
        }
        // One step for the director, then seven frames for the screen to follow, before the state
        // is looked at again.
        directorStep();
        for (int i = 0; i < 7; ++i) {
            frame();
        }
    }
    ASSERT_TRUE(game->isEnded()) << game->state() << "\n" << logTail();
    // The checks above sit in branches, so a moment that never came would otherwise pass
    // unnoticed.
    for (const char* moment : {"waiting", "question", "answer", "reveal", "choices",
                               "reveal-choices", "qualification", "duel"}) {
        EXPECT_EQ(seen.count(moment), 1u) << moment << " never came";
    }

    // The results, a track preview played, then home.
    ASSERT_TRUE(runUntil([&] { return view->endGamePanel() != nullptr; }, 120)) << logTail();
    // Once every gauge has filled and a level gained has been told.
    rest(200);
    // Holds at once when no level was gained; otherwise it waits until the animation has left the
    // popup layer, where it would cover the results.
    ASSERT_TRUE(runUntil([] {
        for (const auto& child : Interface::instance()->container_popups()->children()) {
            if (std::dynamic_pointer_cast<AnimLevelUp>(child)) {
                return false;
            }
        }
        return true;
    })) << logTail();
    expectClear("results");
    auto previews = view->trackScroller();
    ASSERT_TRUE(previews && !previews->items().empty());
    tap(previews->items().front()->over());
    ASSERT_TRUE(runUntil([] { return StreamPlayer::isPlaying(); }, 120));
    expectClear("preview-playing", 20);
    // The game pointer is not read past this tap, because going home ends the live game.
    tap(view->endGamePanel()->findChild<rt::DisplayObject>("btnReplay"));
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_gamemodes"); })) << logTail();
    rest();
    expectClear("chooser-again");
    // Looked up again, since the chooser held from the start belongs to the popup opened before
    // the game.
    tap(popupOf<PopupPlaylists>("popup_gamemodes")->selector()->btnClose());
    ASSERT_TRUE(runUntil([] { return !hasPopup("popup_gamemodes"); }));
    expectClear("home-after-game");

    // The player quits, and the next launch on the same store goes home by itself.
    quit();
    launch();
    // No guest button is tapped this time, so stopping at the login page would make this wait
    // fail.
    ASSERT_TRUE(runUntil([] {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded();
    })) << logTail();
    expectClear("home-relaunched");
}

INSTANTIATE_TEST_SUITE_P(Settings, ScreenLayoutE2ETest,
                         ::testing::Values(Setting{false, "en"}, Setting{false, "fr"},
                                           Setting{true, "en"}, Setting{true, "fr"}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             // Gives names such as "phone_fr", with an underscore because
                             // GoogleTest refuses the hyphen used in the picture names.
                             return std::string(info.param.phone ? "phone_" : "desktop_") +
                                    info.param.lang;
                         });

}  // namespace
}  // namespace velto
