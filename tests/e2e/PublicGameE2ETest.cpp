#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classes/Extract.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/playlist/PlaylistEntry.h"
#include "realtime/QuestionBank.h"
#include "support/GoldenImage.h"
#include "support/ScriptedGameTest.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "view/carousel/PlaylistView2.h"
#include "view/game/CashAnswerBox.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/FightBar.h"
#include "view/game/GameView.h"
#include "view/game/QuestionBox.h"
#include "view/game/SquareAnswerBox.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/popup/PopupPlaylists.h"

namespace velto {
namespace {

// A whole public game as a guest plays it on the application, from the home page's play
// button to the results and home again, with nothing but taps and keys at what the screen
// shows. The player knows every track of the development server's bank by ear: its answer
// comes from the bank, found by the extract that plays.
class PublicGameE2ETest : public test::ScriptedGameTest {
  protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        // A phone with its hardware keyboard out: the answers are typed as key events. The
        // bots know every track too, so that the one the player meets in the duel hits back.
        control(R"({"gameMode":"scripted","botSkill":1,"config":{"VIRTUAL_KEYBOARD":false}})");
    }
    void screenshot(const std::string& name) { ScriptedGameTest::screenshot("public-" + name); }
};

TEST_F(PublicGameE2ETest, AGuestPlaysToTheDuelAndTheResultsByTapsAndKeys) {
    // The way in: the guest button, the welcome tutorial, the play button, a card's action.
    guestToHome();
    // The same pictures every run: the visualiser's look and the banner's tips are drawn from
    // seeded sources.
    EqualizerRandom::seed(3);
    auto draws = std::make_shared<std::mt19937>(11);
    Texts::setRandom([draws] { return std::uniform_real_distribution<double>(0, 1)(*draws); });
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    std::shared_ptr<PlaylistView2> card;
    for (const auto& c : chooser->cards()) {
        const std::string& type = c->data()->type;
        if (!card && (type == PlaylistEntry::OPENED || type == PlaylistEntry::FEATURED)) {
            card = c;
        }
    }
    ASSERT_TRUE(card) << "no card plays at once";
    const std::string chosen = card->data()->playlistId.value_or("");
    tap(card->btnAction());
    passTheWayIn();
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    ASSERT_EQ(Navigation::currentPageName(), GamePage::NAME);
    auto page = std::dynamic_pointer_cast<GamePage>(Navigation::page(GamePage::NAME));
    ASSERT_TRUE(page && page->gameView());
    LiveGame* game = LiveGame::instance();
    // The screen outlives the game's end: it goes with the page's next game.
    std::shared_ptr<GameView> view = page->gameView();
    QuestionBox& box = *view->questionBox();
    EXPECT_EQ(game->gameData().playlistId(), chosen);

    double countdownEnd = 0;
    rt::ScopedConnection countdown =
        game->onCountdown.add([&](double ms) { countdownEnd = rt::Clock::current().now() + ms; });
    std::set<std::string> seen;
    auto first = [&seen](const std::string& what) { return seen.insert(what).second; };
    int buzzes = 0, typed = 0, picked = 0, duelQuestions = 0;
    bool missedInDuel = false, answeredThis = false, duelShown = false;
    std::string lastQuestion;
    for (int turn = 0; turn < 900 && !game->isEnded(); ++turn) {
        LiveGame::State s = game->state();
        const std::string question =
            std::to_string(game->round()) + "." + std::to_string(game->questOrder());
        if (question != lastQuestion) {
            lastQuestion = question;
            answeredThis = false;
            duelQuestions += game->round() == 3 && game->questOrder() > 0;
        }
        const auto seated =
            std::count_if(game->pupitres().begin(), game->pupitres().end(),
                          [](const PupitrePtr& p) { return p->player() != nullptr; });
        if (s == LiveGame::STATE_INITIALIZED && seated >= 3 && first("waiting")) {
            rest(60);
            pointerAside();
            screenshot("waiting");
        }
        if (s == LiveGame::STATE_BUZZ_TIME && !answeredThis && box.btnBuzz()->visible()) {
            // Past MIN_BUZZ_TIME, then the buzzer by a tap or by the space key, in turns.
            rest(15);
            if (first("question")) {
                pointerAside();
                screenshot("question");
            }
            if (buzzes % 2 == 0) {
                tap(box.btnBuzz());
            } else {
                pressKey(32);
            }
            ++buzzes;
            answeredThis = true;
            ASSERT_TRUE(runUntil([&] { return game->state() != LiveGame::STATE_BUZZ_TIME; }, 60))
                << "the buzz in " << question << " had no answer\n"
                << logTail();
            continue;
        }
        if (s == LiveGame::STATE_ANSWER_TIME && box.answerBox()->btnSend()->visible()) {
            // Once in the duel the player gets it wrong and the bot takes the question: the
            // player's own bar drops twice.
            std::string answer = answerHeard(*game);
            ASSERT_FALSE(answer.empty()) << "no known track plays in " << question;
            if (game->round() == 3 && !missedInDuel) {
                answer = "Nobody I know";
                missedInDuel = true;
            }
            tap(box.answerBox()->txtInput());
            if (first("checked")) {
                // The player sees the time left and what ends it: a bar that shrinks, and what
                // goes when it runs out.
                auto cash = box.answerBox();
                const std::string emptyText = cash->txtTime()->text();
                EXPECT_TRUE(cash->txtTime()->visible());
                EXPECT_NE(emptyText.find(Texts::get("CASH_ANSWER_EMPTY_IN", 8).substr(0, 10)),
                          std::string::npos)
                    << emptyText;
                const double fullBar = cash->timeGauge()->scaleX();
                rest(20);
                EXPECT_LT(cash->timeGauge()->scaleX(), fullBar - 0.05) << "the bar stands still";
                // A person types slowly: the server's automatic check keeps the box open for
                // what is typed so far, and the whole answer goes once typed.
                const std::string half = answer.substr(0, answer.size() / 2);
                typeText(half);
                frame();
                EXPECT_NE(cash->txtTime()->text().find(
                              Texts::get("CASH_ANSWER_SENT_IN", 8).substr(0, 10)),
                          std::string::npos)
                    << cash->txtTime()->text();
                auto keptOpen = [] {
                    std::string log = Log::bufferToString();
                    std::size_t n = 0;
                    for (std::size_t at = log.find("result=true"); at != std::string::npos;
                         at = log.find("result=true", at + 1)) {
                        ++n;
                    }
                    return n;
                };
                const std::size_t before = keptOpen();
                ASSERT_TRUE(runUntil([&] { return keptOpen() > before; }, 120)) << logTail();
                EXPECT_TRUE(box.answerBox()->btnSend()->visible());
                EXPECT_EQ(box.answerBox()->getCurrentAnswer(), half);
                typeText(answer.substr(half.size()));
            } else {
                typeText(answer);
            }
            frame();
            EXPECT_EQ(box.answerBox()->getCurrentAnswer(), answer);
            if (first("answer")) {
                pointerAside();
                screenshot("answer");
            }
            if (first("sent by its button")) {
                // One tap on Send sends, the on-screen keyboard up or not.
                tap(box.answerBox()->btnSend());
            } else {
                pressKey(13);
            }
            frame();
            EXPECT_EQ(box.answerBox()->clip()->currentLabel(), "ANSWERED");
            EXPECT_FALSE(box.answerBox()->txtTime()->visible());
            ++typed;
            continue;
        }
        if (s == LiveGame::STATE_SQUARE_TIME && box.squareAnswerBox()->visible() &&
            box.squareAnswerBox()->selectedId() < 0) {
            rest(15);
            const std::string answer = answerHeard(*game);
            int pick = -1;
            for (int i = 0; i < 4; ++i) {
                auto label = box.squareAnswerBox()->button(i)->findChild<rt::TextField>("__label");
                if (label && label->text() == answer) {
                    pick = i;
                }
            }
            ASSERT_GE(pick, 0) << "no choice reads " << answer;
            tap(box.squareAnswerBox()->button(pick));
            EXPECT_EQ(box.squareAnswerBox()->button(pick)->currentLabel(), "ANSWERED");
            ++picked;
            answeredThis = true;
            continue;
        }
        if (s == LiveGame::STATE_REVEAL && first("reveal")) {
            rest(30);
            pointerAside();
            screenshot("reveal");
        }
        if (s == LiveGame::STATE_QUALIF && game->round() == 1 && first("qualif")) {
            rest(150);
            pointerAside();
            screenshot("qualif");
            host.step(1);
            EXPECT_TRUE(test::matchesGolden(host.surface(), "gameQualif"));
        }
        if (game->round() == 3 && view->fightBar() && s == LiveGame::STATE_REVEAL &&
            first("duel")) {
            rest(90);
            pointerAside();
            screenshot("duel");
            host.step(1);
            EXPECT_TRUE(test::matchesGolden(host.surface(), "gameDuel"));
            duelShown = true;
        }
        if (rt::Clock::current().now() < countdownEnd) {
            // The player waits out the announcement, then looks at the screen again.
            while (rt::Clock::current().now() < countdownEnd) {
                frame();
            }
            continue;
        }
        directorStep();
        for (int i = 0; i < 7; ++i) {
            frame();
        }
    }
    ASSERT_TRUE(game->isEnded()) << game->state() << "\n" << logTail();
    EXPECT_GT(buzzes, 1) << "both the tap and the key buzzed";
    EXPECT_GT(typed, 0);
    EXPECT_GT(picked, 0);

    // The duel: the local player against a bot, each with an energy bar.
    EXPECT_EQ(game->round(), 3) << "the local player never reached the duel";
    EXPECT_GT(duelQuestions, 0);
    EXPECT_TRUE(missedInDuel);
    ASSERT_TRUE(duelShown);
    ASSERT_TRUE(view->fightBar());
    EXPECT_TRUE(game->hasWon());
    ASSERT_TRUE(runUntil([&] { return view->endGamePanel() != nullptr; }, 120)) << logTail();
    rest(120);
    const auto& finalists = view->pupitres();
    ASSERT_EQ(finalists.size(), 2u);
    EXPECT_NE(finalists[0]->isMine(), finalists[1]->isMine()) << "the player against a bot";
    for (int side = 1; side <= 2; ++side) {
        SCOPED_TRACE(side);
        const PupitrePtr& desk = finalists[side - 1]->pupitre();
        EXPECT_EQ(view->fightBar()->bar(side)->findChild<rt::TextField>("txtScore")->text(),
                  rt::Value::numberToString(desk->score));
        EXPECT_EQ(desk->score <= 0, !desk->isMine()) << "the bot is knocked out";
    }

    // The results, then the panel's button: home, and the play chooser again.
    auto panel = view->endGamePanel();
    // A first win reads one of ten, gained in this game: the server's count, not a claim.
    auto victories =
        std::dynamic_pointer_cast<rt::TextField>(panel->findPath("clipStat3.txtCounter"));
    ASSERT_TRUE(victories);
    EXPECT_EQ(victories->text(), "1/10 (+1)");
    pointerAside();
    screenshot("results");
    tap(panel->findChild<rt::DisplayObject>("btnReplay"));
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }))
        << logTail();
    EXPECT_FALSE(LiveGame::instance());
    EXPECT_TRUE(runUntil([] { return hasPopup("popup_gamemodes"); })) << logTail();
}

}  // namespace
}  // namespace velto
