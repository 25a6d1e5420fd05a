/*
 * Plays out scenes of a live game on the game screen and checks what the display list shows after
 * each. The first test stands apart: it builds no screen and only checks that the loaded symbols
 * offer the child paths and frame labels listed here. The others share the fixture's view, game
 * and host. They feed server messages with server(), press keys, let time pass in milliseconds
 * with run(), then read the view's state. A message acts on whatever the earlier ones left behind,
 * so the order of the calls inside a test is part of the scenario.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "classes/tracker/TrackerAPI.h"
#include "support/GoldenImage.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

// Adds nothing to the shared world. Tests that need several worlds in one body call TearDown() and
// SetUp() themselves, and the framework's own final TearDown() then pairs with the last SetUp().
class GameViewTest : public test::GameScreenWorld {};

TEST(GameSymbols, EveryChildAndLabelTheGameScreenDrivesIsThere) {
    // Both calls must come before the loops below: checkContract() and createClip() work on the
    // shared library, which has the symbols of this directory only once it is loaded.
    rt::TextField::installSymbolFactory();
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    const std::vector<std::string> button = {"__label"};
    const std::vector<std::string> states = {"OUT", "OVER", "DOWN"};
    // One symbol with what it must offer. A child may be a dotted path, so "clipDebug.btnPhase1"
    // is btnPhase1 inside clipDebug, and the labels belong to the symbol's own timeline. An empty
    // list asks for nothing.
    struct Contract {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    };
    const Contract contracts[] = {
        {"mcGameView",
         {"container_bg", "container_pupitres", "container_questionbox", "container_chrono",
          "container_messager_top", "container_messager_bottom", "container_chatbox",
          "container_masterboard", "container_fightbars", "container_jingles", "container_panel",
          "container_pics", "clipDebug", "clipDebug.btnPhase1", "clipDebug.btnPhase2",
          "clipDebug.btnPhase3"},
         {}},
        {"mcBGMasters", {}, {"DARK", "NORMALE", "LIGHT"}},
        {"mcBGRock", {}, {"DARK", "NORMALE", "LIGHT"}},
        {"mcBGNightClub", {}, {"DARK", "NORMALE", "LIGHT"}},
        {"mcBGPsyche", {}, {"DARK", "NORMALE", "LIGHT"}},
        {"mcBGOverMasters", {}, {}},
        {"mcTrackAlbum", {"container_pic"}, {"artist", "album"}},
        {"mcPupitreView",
         {"bg",
          "buzzer",
          "light",
          "txtScore",
          "timeClip",
          "timeClip.txtChrono",
          "clipLevel",
          "clipLevel.txtLevel",
          "clipFlag",
          "clipFlag.flag",
          "mobile",
          "txtPseudo",
          "clipMaster",
          "clipBuddy",
          "clipBuddy.btnAddBuddy",
          "player_container",
          "pointsAnim",
          "animPunch",
          "animElectro",
          "lightyear",
          "bubble_default",
          "bubble_default.txtLabel",
          "bubble_default.icon",
          "bubble_left.txtLabel",
          "bubble_left.icon",
          "bubble_right.txtLabel",
          "bubble_right.icon",
          "emotAngry",
          "emotHappy",
          "emotClap",
          "emotShame",
          "pointsAnim.txtCombo",
          "animPunch.punch",
          "animPunch.hit"},
         {"PC", "MOBILE"}},
        {"mcPlayerView", {"container_avatar", "txtProgress"}, {}},
        {"mcFightBar",
         {"bar1", "bar1.txtScore", "bar1.the_mask", "bar2", "bar2.txtScore", "bar2.the_mask"},
         {}},
        {"mcAvatarDefault", {}, {}},
        {"mcAvatarFrame", {"container_pic"}, {}},
        {"mcChronoView", {"txtTimer", "clipMask"}, {}},
        {"mcGameMessager",
         {"txtMessages", "container_badge"},
         {"NORMAL", "ERROR", "BOTTOM", "GOAL", "DEBUG", "QUALIF"}},
        {"mcQuestionBox",
         {"btnBuzz", "btnBuzz.__label", "container_answer", "clipAnnounce",
          "clipAnnounce.txtQuestType", "clipAnnounce.txtCounter", "clipAnnounce.icon", "tuto",
          "tuto.tf"},
         {"PC", "MOBILE"}},
        {"mcCashAnswerBox",
         {"txtInput", "focusShape", "btnSend", "btnShare"},
         {"NORMAL", "ANSWERED", "CORRECT", "WRONG"}},
        {"mcCashAnswerBoxMobile",
         {"txtInput", "focusShape", "btnSend", "btnShare"},
         {"NORMAL", "ANSWERED", "CORRECT", "WRONG"}},
        {"mcSquareAnswerBox", {"btnAnswer0", "btnAnswer1", "btnAnswer2", "btnAnswer3"}, {}},
        {"mcAnswerButton", button, {"OUT", "INACTIVE", "ANSWERED", "CORRECT", "WRONG"}},
        {"mcBuzzButton", button, states},
        {"mcGameButton", button, states},
        {"mcKO", {"burst", "txtKO"}, {}},
        {"mcJingleM1", {"txtM1"}, {}},
        {"mcJingleM2", {"txtM1"}, {}},
        {"mcJingleM3",
         {"av1.container_avatar", "av2.container_avatar", "bar1.txtPseudo", "bar1.txtLevelName",
          "bar2.txtPseudo", "bar2.txtLevelName", "stat1_1.__label", "stat1_2.__label",
          "stat2_1.__label", "stat2_2.__label"},
         {}},
    };
    // The check returns the missing names instead of stopping at the first one, and EXPECT keeps
    // the loop going, so a single run reports the gaps of all the symbols together.
    for (const Contract& c : contracts) {
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
    // The frames of the children that the views switch.
    struct Frames {
        // These labels sit on a nested clip's timeline, which the table above doesn't cover:
        // mcPupitreView itself has PC and MOBILE, while its child bg has ACTIVE, DISABLED and so
        // on.
        const char* symbol;
        const char* child;
        std::vector<const char*> labels;
    };
    const Frames frames[] = {
        {"mcPupitreView", "bg", {"ACTIVE", "DISABLED", "BUZZED", "CORRECT", "WRONG"}},
        {"mcPupitreView", "buzzer", {"UP", "SOFT", "STRONG"}},
        {"mcPupitreView", "timeClip", {"CORRECT", "WRONG"}},
        {"mcPupitreView", "clipBuddy", {"OUT"}},
        {"mcPupitreView",
         "pointsAnim",
         {"FLASH", "FAST", "PLUS1", "PLUS2", "PLUS3", "MOINS1", "MOINS2", "MOINS3"}},
        {"mcPupitreView", "bubble_default", {"NORMAL", "WRITING", "CORRECT", "WRONG"}},
        {"mcPupitreView", "bubble_left", {"NORMAL", "WRITING", "CORRECT", "WRONG"}},
        {"mcPupitreView", "bubble_right", {"NORMAL", "WRITING", "CORRECT", "WRONG"}},
        {"mcPupitreView", "clipFlag.flag", {"FR", "GB", "US"}},
        {"mcQuestionBox", "clipAnnounce", {"BIG", "SMALL"}},
        {"mcJingleM1", "txtM1", {"en", "fr"}},
        {"mcJingleM2", "txtM1", {"en", "fr"}},
    };
    for (const Frames& f : frames) {
        // A real instance is needed here because the label is asked of the child clip. The cast
        // gives null both for a path that isn't there and for a child that isn't a movie clip, and
        // ASSERT then ends the test before the pointer is used.
        auto clip = rt::SymbolLibrary::shared().createClip(f.symbol);
        auto child = std::dynamic_pointer_cast<rt::MovieClip>(clip->findPath(f.child));
        ASSERT_TRUE(child) << f.symbol << " " << f.child;
        for (const char* label : f.labels) {
            EXPECT_TRUE(child->hasLabel(label)) << f.symbol << " " << f.child << " " << label;
        }
    }
}

// What the screen shows at each step of one question: lighting, buzzer, inputs, countdown.
TEST_F(GameViewTest, EachStateOfAQuestionShowsAtAGlance) {
    // An action and the picture expected right after it: the lighting name, then whether the
    // buzzer, the typed answer box, the multiple-choice box and the countdown are on screen.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* ambiance;
        bool buzzer, typed, choices, chrono;
    };
    // The steps share one screen and run in this order, each starting from the state the previous
    // one left. "back to buzz time", for example, only means something after "inactive" has
    // darkened the screen.
    const Step steps[] = {
        {"waiting room", [this] { seatSix(); }, "DARK", false, false, false, false},
        {"buzz time",
         [this] {
             server("startGame");
             server("startRound", rt::Value(1));
             run(1000);
             server("initQuestion", J(QUESTION));
             server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
             run(100);
         },
         "NORMALE", true, false, false, true},
        {"inactive", [this] { server("setState", "inactive"); }, "DARK", true, false, false, true},
        {"back to buzz time", [this] { server("setState", "buzz_time"); }, "NORMALE", true, false,
         false, true},
        {"my buzz opens the typed answer",
         [this] {
             // With the 100 ms already run since startQuestion, the key goes down after 1100 ms,
             // inside the 2000 ms of maxBuzzTime. Later than that the step would no longer test a
             // buzz made in time.
             run(1000);
             press(32);
         },
         "NORMALE", false, true, false, true},
        {"sent",
         [this] {
             // The text is set on the field directly and key 13 sends it. The box stays visible
             // afterwards, so only the lighting tells this step from the one before.
             view->questionBox()->answerBox()->txtInput()->setText("Queen");
             press(13);
         },
         "DARK", false, true, false, true},
        {"reveal", [this] { server("reveal", J(R"({"correctAnswer":"Queen"})")); }, "LIGHT", false,
         true, false, false},
    };
    for (const Step& s : steps) {
        // Names the step in any failure, since all the steps share the same assertions.
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(view->ambiance(), s.ambiance);
        // Each level is asked for its own flag, so a button that is visible in itself but sits in
        // a hidden box or container counts as not shown.
        EXPECT_EQ(shows("container_questionbox") && view->questionBox()->visible() &&
                      view->questionBox()->btnBuzz()->visible(),
                  s.buzzer);
        EXPECT_EQ(view->questionBox()->visible() && view->questionBox()->answerBox()->visible(),
                  s.typed);
        // Expected false in every step: this question is answered by typing, and the
        // multiple-choice box must never appear beside the text field.
        EXPECT_EQ(
            view->questionBox()->visible() && view->questionBox()->squareAnswerBox()->visible(),
            s.choices);
        EXPECT_EQ(view->chronoView()->visible(), s.chrono);
    }
    // The button is hidden by now, yet it must be fully opaque, or a later question would show it
    // faded.
    EXPECT_EQ(view->questionBox()->btnBuzz()->alpha(), 1);
}

TEST_F(GameViewTest, SixDesksSitAtTheirPlacesWithTheirPlayers) {
    seatSix();
    ASSERT_EQ(view->pupitres().size(), 6u);
    for (const auto& desk : view->pupitres()) {
        // The place is looked up by the desk's slot, not by its index in the list, so the check
        // holds whatever order the views are kept in.
        const auto& place = PupitreView::POSITIONS_ROUND1[desk->pupitre()->slot];
        EXPECT_EQ(desk->x(), place.x);
        EXPECT_EQ(desk->y(), place.y);
        EXPECT_EQ(desk->scaleX(), place.scale);
    }
    // The desk is reached without an id, so this also proves that the view knows which of the six
    // belongs to the local player.
    auto mine = view->myPupitreView();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->isMine());
    EXPECT_TRUE(mine->visible());
    // A pseudo with markup in it reaches its field as the very characters typed.
    auto cid = view->getPupitreView(2002);
    ASSERT_TRUE(cid);
    EXPECT_EQ(cid->findChild<rt::TextField>("txtPseudo")->text(), "<b>Cid</b>");
    // An id that sits at no desk gives a null pointer, not some default desk, so callers have to
    // test the result.
    EXPECT_FALSE(view->getPupitreView(9999));
}

TEST_F(GameViewTest, MessagesGoToTheBannerOrToTheSendersDeskAsPlainText) {
    seatSix();
    server("startGame");
    run(100);
    // No sender is given, which sends the text to the banner. The argument is a message key, and
    // the banner must show its English wording, not the key.
    game->onMessageReceived.dispatch("LIVEGAME_WAITING_PLAYERS_MESSAGE", nullptr, std::nullopt, "");
    EXPECT_TRUE(view->messager()->visible());
    EXPECT_NE(view->messager()->txtMessages()->text().find("Waiting for other players"),
              std::string::npos);
    // 5900 ms is just short of the six seconds and the banner must still be there; 700 ms more
    // makes 6600 ms, which also leaves room for it to go away.
    run(5900);
    EXPECT_TRUE(view->messager()->visible());
    run(700);
    EXPECT_FALSE(view->messager()->visible()) << "a banner message without duration stays 6 s";

    auto ann = game->getPupitre(2001)->player();
    // With a player as sender the text goes to that player's desk. Tags and the entity must both
    // come through untouched: "&amp;" stays five characters and doesn't turn into "&".
    game->onMessageReceived.dispatch("<i>hi</i> &amp;", ann, std::nullopt, "");
    auto desk = view->getPupitreView(2001);
    EXPECT_EQ(desk->txtBubble()->text(), "<i>hi</i> &amp;");
    EXPECT_TRUE(desk->findChild<rt::DisplayObject>("bubble_default")->visible());
    // Closed after 4 s, then shrinks away in 0.2 s.
    run(4300);
    // 4000 ms open plus 200 ms of shrinking make 4200 ms, so the 4300 ms above end 100 ms after
    // the bubble should be hidden.
    EXPECT_FALSE(desk->findChild<rt::DisplayObject>("bubble_default")->visible());
}

// Relies on the timer numbering its calls upwards: the id after the current count is noted first,
// so every call scheduled during the test has an id from firstCall on and can be looked up one by
// one after closing.
TEST_F(GameViewTest, TheClosedGameLeavesNoListenerTimerNorTween) {
    // What the screen schedules from here on must be gone once the game closes.
    std::uint32_t firstCall = Updater::timer().countID() + 1;
    // Several features are set going at once, among them the choices, a penalty and an answer, so
    // that the game closes with as much as possible still pending.
    toBuzzTime(SQUARE_QUESTION);
    server("altAnswers", J(CHOICES));
    game->onPenalty.dispatch(3000);
    // A desk's score counting up and its bubble up when the game closes.
    server("onAnswer",
           J(R"({"AMFUserId":2001,"label":"Abba","success":true,"time":1500,"score":3})"));
    server("reveal", J(R"({"correctAnswer":"Dancing Queen","correctAnswerId":1})"));
    run(100);
    // Guards the checks that follow. If nothing were running or scheduled at this point, finding
    // nothing after the close would prove nothing.
    ASSERT_GT(rt::Tweener::engine().count(), 0u);
    ASSERT_GT(Updater::timer().countID(), firstCall);
    game->closeGame("EXIT");
    run(50);
    // The tracker's batch of page views is the application's, not the screen's.
    TrackerAPI::reset();
    // The upper bound is read again on each pass, and the last id is included, so calls scheduled
    // during the close itself are examined too.
    for (std::uint32_t id = firstCall; id <= Updater::timer().countID(); ++id) {
        EXPECT_FALSE(Updater::timer().getEventById(id))
            << "a call still scheduled for the closed screen: " << id;
    }
    // The fixture still holds the view, which is why a disposed screen can be questioned here. It
    // must have let go of its game and its desks as well as its timers.
    EXPECT_TRUE(view->isDisposed());
    EXPECT_EQ(view->game(), nullptr);
    EXPECT_TRUE(view->pupitres().empty());
    EXPECT_EQ(rt::Tweener::engine().count(), 0u);
    // The screen goes; any timer, tween or key listener still holding it would now run on
    // freed memory (the sanitizer build catches it).
    host->stage().removeChild(view);
    // Comes after removeChild(), which needs the pointer. With the stage and the test both letting
    // go, a reference left elsewhere is all that could keep the screen alive.
    view.reset();
    press(32);
    run(10000);
}

// The screen at its four moments, in English and in French; the question is kept as golden.
TEST_F(GameViewTest, TheScreenAtWaitingQuestionAnswerAndReveal) {
    // The first pass uses the world the framework has set up. For French that world is torn down,
    // the language is changed, and only then is a new one built, so the screen is created in the
    // new language from the start.
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        if (std::string(language) == "fr") {
            TearDown();
            lang = language;
            SetUp();
        }
        seatSix();
        run(2000);
        shot(std::string("waiting-") + language);
        server("startGame");
        server("startRound", rt::Value(1));
        run(1000);
        server("initQuestion", J(QUESTION));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        run(1500);
        server("onBuzz", J(R"({"AMFUserId":2001,"buzzType":"soft","time":900,"timeLeft":19000})"));
        run(50);
        // Only the English pass is compared with a stored image; the French one goes through the
        // same steps for its shots.
        if (lang == "en") {
            host->step();
            EXPECT_TRUE(test::matchesGolden(host->surface(), "gameQuestion"));
        }
        shot(std::string("question-") + language);
        press(32);
        run(200);
        view->questionBox()->answerBox()->txtInput()->setText("Queen");
        shot(std::string("answer-") + language);
        press(13);
        // The answers are mixed on purpose for the reveal: 1234 is right and scores 3, 2002 is
        // wrong and scores 0, while 2001 and 2004 have buzzed and sent no answer.
        server("onBuzz",
               J(R"({"AMFUserId":2004,"buzzType":"strong","time":2500,"timeLeft":17000})"));
        server("onAnswer",
               J(R"({"AMFUserId":1234,"label":"Queen","success":true,"time":1500,"score":3})"));
        server("onAnswer",
               J(R"({"AMFUserId":2002,"label":"Abba","success":false,"time":2500,"score":0})"));
        run(600);
        server("reveal", J(R"({"correctAnswer":"Queen","correctAnswerId":0})"));
        run(600);
        shot(std::string("reveal-") + language);
    }
}

// Two seconds into the duel the energy bars stand over the two finalists' desks; at the end
// the results and the previews of every track show, and "play again" closes the game.
TEST_F(GameViewTest, TheDuelRaisesTheBarsAndTheEndShowsTheResultsAndTheTracks) {
    toBuzzTime();
    server("startRound", rt::Value(3));
    // The two runs bracket the moment the bar is created: none yet at 1900 ms, present at 2100 ms.
    // The second check is an ASSERT because the bar is dereferenced from there on.
    run(1900);
    EXPECT_FALSE(view->fightBar());
    run(200);
    ASSERT_TRUE(view->fightBar());
    EXPECT_EQ(view->fightBar()->parent()->name(), "container_fightbars");
    // The desk must point to the very same bar as the view, not to one of its own, so that both
    // act on the energy that is displayed.
    EXPECT_EQ(view->pupitres()[0]->fightBar(), view->fightBar());

    server(
        "gameResult",
        J(R"({"win":true,"answers":{"new":3,"old":0},"xp":{"new":1200,"old":1000,"delta":200}})"));
    run(100);
    ASSERT_TRUE(view->endGamePanel());
    EXPECT_EQ(view->endGamePanel()->parent()->name(), "container_panel");
    ASSERT_TRUE(view->trackScroller());
    // One item for each extract the game has, not just for those of the rounds played on this
    // screen.
    EXPECT_EQ(view->trackScroller()->items().size(), game->allExtracts().size());
    run(3000);
    // The bar is hidden rather than destroyed: the view still returns it after the results have
    // come up.
    EXPECT_FALSE(view->fightBar()->visible());
    shot(lang + "-end");

    click(view->endGamePanel()->findChild<rt::DisplayObject>("btnReplay"));
    run(1000);
    EXPECT_EQ(game->state(), LiveGame::STATE_CLOSED);
    EXPECT_TRUE(view->isDisposed());
    // Nothing is asserted after this; the ten seconds give callbacks left over from the closed
    // game the time to run and show themselves by failing.
    run(10000);
}

// A game over in round 1 or 2 closes the chat that the reveal had opened; in the duel the chat
// is left as it is.
TEST_F(GameViewTest, TheChatClosesWhenTheGameEndsBeforeTheDuel) {
    // A round, its outcome and whether the chat should still be open after the end. The two cases
    // for round 2 differ only in the outcome, which shows that the round decides and not the win.
    struct Case {
        int round;
        bool win;
        bool chatOpen;
    };
    const Case cases[] = {{1, false, false}, {2, false, false}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        // Each case needs a world of its own, because the previous one ended its game. TearDown()
        // comes first since a world already exists, even before the first case.
        TearDown();
        SetUp();
        toBuzzTime();
        // Round 1 needs no message: that case goes on from where toBuzzTime() left the game.
        if (c.round > 1) {
            server("startRound", rt::Value(c.round));
            run(1000);
        }
        server("reveal", J(R"({"correctAnswer":"Queen","correctAnswerId":0})"));
        run(1000);
        auto& chat = *view->chatBox();
        // The chat has to be open before the end of the game, or finding it closed afterwards
        // would say nothing about the result message.
        ASSERT_TRUE(chat.visible());
        ASSERT_TRUE(chat.canSendMessage()) << "the reveal opens the chat";
        server("setState", "end_round");
        run(3000);
        server("gameResult", J(c.win ? R"({"win":true})" : R"({"win":false})"));
        run(1000);
        ASSERT_TRUE(view->endGamePanel());
        EXPECT_EQ(chat.canSendMessage(), c.chatOpen);
        EXPECT_EQ(chat.visible(), c.chatOpen);
        // The shield is the opposite of the open chat: up when messages can't be sent, down when
        // they can.
        EXPECT_EQ(chat.shield()->visible(), !c.chatOpen);
        // Nothing that follows the end opens it again.
        run(8000);
        EXPECT_EQ(chat.visible(), c.chatOpen);
    }
}

// The local player knocks the other finalist out on the duel's last question with full energy:
// the knock-out plays for four seconds and the counters and glove achievements follow.
TEST_F(GameViewTest, AKnockOutPlaysAndCountsForTheLocalPlayer) {
    toBuzzTime();
    server("startRound", rt::Value(3));
    // 2100 ms takes the duel past the two seconds after which the energy bar exists.
    run(2100);
    ASSERT_TRUE(view->fightBar());
    auto mine = view->myPupitreView();
    ASSERT_TRUE(mine);
    std::shared_ptr<PupitreView> other;
    // Finds the opponent without assuming who sits first: if the local desk is at index 0 it is
    // skipped and index 1 is taken, otherwise index 0 is taken at once.
    for (int i = 0; i < 2 && !other; ++i) {
        if (view->pupitres()[static_cast<std::size_t>(i)] != mine) {
            other = view->pupitres()[static_cast<std::size_t>(i)];
        }
    }
    ASSERT_TRUE(other);
    mine->pupitre()->score = FightBar::MAX_ENERGY;
    // The counter starts at 4 so that this knock-out makes it 5. nbPerfectKo is left out, and a
    // missing counter must count from zero, giving 1.
    Player::me()->stats = rt::Value::object({{"nbKoGiven", 4}});
    // Empties the recorded events, so that those read further down come from the knock-out and not
    // from the start of the duel.
    takeEvents();

    // The desk that sends the signal is the loser's. Sent by the opponent's desk, it counts as a
    // knock-out given by the local player.
    other->playerKO.dispatch(other.get());
    run(400);
    shot(lang + "-ko");
    // Above every layer of the screen.
    auto shown =
        std::dynamic_pointer_cast<rt::MovieClip>(view->getChildAt(view->numChildren() - 1));
    ASSERT_TRUE(shown && shown->findPath("txtKO"));
    EXPECT_EQ(Player::me()->stats["nbKoGiven"].toNumber(), 5);
    EXPECT_EQ(Player::me()->stats["nbPerfectKo"].toNumber(), 1);
    run(2500);
    auto events = takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "unlock GLOVE_7 1"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "unlock GLOVE_10 1"), events.end());
    // The runs now add up to 400 + 2500 + 2000 = 4900 ms, past the four seconds. The clip is still
    // held by the test, so its missing parent can be read after its removal.
    run(2000);
    EXPECT_FALSE(shown->parent()) << "the knock-out goes after four seconds";

    // The local desk knocked out counts as received, with no achievement check.
    mine->playerKO.dispatch(mine.get());
    // The same signal from the local desk raises the other counter, from nothing to 1, and must
    // leave the 5 knock-outs given as they were.
    EXPECT_EQ(Player::me()->stats["nbKoReceived"].toNumber(), 1);
    EXPECT_EQ(Player::me()->stats["nbKoGiven"].toNumber(), 5);
}

}  // namespace
}  // namespace velto
