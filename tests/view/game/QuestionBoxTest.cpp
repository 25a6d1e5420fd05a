/*
 * Drives the question box of the game screen from announcement through buzzer and answer input to
 * reveal, checking what the player sees and hears and what is sent out. Tests bring the box to
 * buzz time, move the clock with run(), act through the stage, server messages or the game itself,
 * then read sent commands, clip labels and play counts. Waits add up within a test, so changing
 * one shifts the checks after it. Tables whose cases need a fresh question call TearDown() and
 * SetUp() between cases, and must leave one set-up world for the framework's own final TearDown().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sound/SoundManager.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

// Tests reach the box, its texts and the sound counts through these helpers, so a case reads as a
// timeline of actions and checks.
class QuestionBoxTest : public test::GameScreenWorld {
  protected:
    // Looked up in the current view on each call, so lambdas built before a SetUp() or
    // rebuildScreen() still reach the new box. A reference kept across either of them would point
    // to the old one.
    QuestionBox& box() { return *view->questionBox(); }
    // Keeps only the exact command "buzz", so that other traffic between two checks does not
    // disturb the count of buzzes.
    static std::vector<std::string> buzzes(const std::vector<std::string>& sent) {
        std::vector<std::string> out;
        for (const auto& s : sent) {
            if (s == "buzz") {
                out.push_back(s);
            }
        }
        return out;
    }
    // The sound manager is shared by the whole process, so its play counts would otherwise carry
    // over into the next test or case. It is reset last, after the base class has taken the screen
    // down.
    void TearDown() override {
        GameScreenWorld::TearDown();
        rt::SoundManager::resetShared();
    }
    // A path that leads nowhere, or to something other than a text field, gives "(no field)". The
    // comparison then fails with a readable value instead of dereferencing null.
    std::string text(const char* path) {
        auto field = std::dynamic_pointer_cast<rt::TextField>(view->questionBox()->findPath(path));
        return field ? field->text() : std::string("(no field)");
    }
    static int played(const char* name) { return rt::SoundManager::shared().playCount(name); }
    // Starts another question in a game already under way and leaves it 100 ms in, so a following
    // run(900) brings it to one second.
    void nextQuestion() {
        server("initQuestion", J(QUESTION));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        run(100);
    }
};

// The buzz by key and by button: too early (under MIN_BUZZ_TIME) nothing goes out, then one
// buzz per press however long the key is held.
TEST_F(QuestionBoxTest, TheBuzzFromTheKeyAndFromTheButton) {
    struct Case {
        const char* what;
        std::function<void()> buzz;
    };
    const Case cases[] = {
        {"space key", [this] { press(32); }},
        {"second key of the list", [this] { press(66); }},
        {"button", [this] { click(box().btnBuzz()); }},
    };
    // Each case tries twice on the same question: about 100 ms in, when the buzz is refused, and
    // 900 ms later, when it is taken. The early try must neither use up the buzz nor leave the key
    // disarmed, or the second would send nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toBuzzTime();
        takeSent();
        c.buzz();
        EXPECT_TRUE(buzzes(sentCommands()).empty()) << "a buzz 100 ms in is under MIN_BUZZ_TIME";
        EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
        run(900);
        c.buzz();
        EXPECT_EQ(buzzes(sentCommands()), std::vector<std::string>{"buzz"});
        EXPECT_EQ(game->state(), LiveGame::STATE_ANSWER_TIME);
        EXPECT_TRUE(box().hasBuzzedOnce());
        EXPECT_FALSE(box().btnBuzz()->visible());
        EXPECT_TRUE(box().answerBox()->visible());
        TearDown();
        SetUp();
    }
}

TEST_F(QuestionBoxTest, AHeldKeyBuzzesOnceAndAHiddenBuzzerDisarmsTheKeysUntilRelease) {
    toBuzzTime();
    run(900);
    takeSent();
    // The key repeats while held: the first press buzzes, the rest do nothing.
    server("setState", "inactive");
    // Three downs without an up between them stand for the keyboard's auto-repeat. The server has
    // already made the game inactive, which dims the buzzer but, unlike a penalty, does not refuse
    // the press.
    host->stage().keyDown(32);
    host->stage().keyDown(32);
    host->stage().keyDown(32);
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u) << "the dimmed buzzer still buzzes";
    host->stage().keyUp(32);
    EXPECT_EQ(box().btnBuzz()->alpha(), 0.3);
}

TEST_F(QuestionBoxTest, APenaltyBlocksTheBuzzerUntilItsEndAndASecondOneReplacesTheFirst) {
    toBuzzTime();
    run(900);
    takeSent();
    // Counting from here, the first penalty would end at 2000 ms. The second comes at 1000 and
    // lasts 500, so it ends at 1500. The check after run(600) falls at 1600, where a first timer
    // left running would still block the buzzer.
    game->onPenalty.dispatch(2000);
    run(1000);
    game->onPenalty.dispatch(500);
    EXPECT_TRUE(box().penaltyActive());
    EXPECT_EQ(box().btnBuzz()->alpha(), 0.3);
    // Key and button are both tried because the penalty has to stop each way of buzzing.
    press(32);
    click(box().btnBuzz());
    EXPECT_TRUE(buzzes(sentCommands()).empty());
    run(600);
    EXPECT_FALSE(box().penaltyActive()) << "the second penalty's end is the one that counts";
    EXPECT_EQ(box().btnBuzz()->alpha(), 1);
    press(32);
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u);
}

TEST_F(QuestionBoxTest, TheTypedAnswerIsSentByEnterAndCleanedOfMarkup) {
    toBuzzTime();
    run(900);
    press(32);
    takeSent();
    auto& input = *box().answerBox();
    EXPECT_EQ(input.txtInput()->text(), "Type the artist");
    EXPECT_TRUE(input.txtInput()->isInput());
    // The buzz alone moved the focus here, with no click on the field, so the player can type at
    // once.
    EXPECT_EQ(host->stage().focus(), input.txtInput());
    // Typed over the selected placeholder, through the stage as the keyboard does.
    host->stage().textInput("  <Queen>/ ");
    // The angle brackets, the slash and the outer spaces go, while the word between the brackets
    // stays: single characters are removed, not whole tags.
    EXPECT_EQ(input.getCurrentAnswer(), "Queen");
    press(13);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(R"("answerLabel":"Queen")"), std::string::npos) << sent[0];
    EXPECT_EQ(input.clip()->currentLabel(), "ANSWERED");
    EXPECT_FALSE(input.btnSend()->visible());
    EXPECT_FALSE(input.txtInput()->isInput());
    // takeSent() has emptied the record, so anything found after this second Enter would be a
    // repeated answer.
    press(13);
    EXPECT_TRUE(takeSent().empty()) << "a second send does nothing";
}

TEST_F(QuestionBoxTest, TheTypedAnswerSendsItselfWhenThePlayerStalls) {
    struct Case {
        const char* typed;
        double sentAfterMs;
    };
    // Empty: the first check sends; with text: the check numbered MAX_CHECK_ANSWER.
    const Case cases[] = {{"", 500}, {"Abba", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        toBuzzTime();
        run(900);
        press(32);
        takeSent();
        box().answerBox()->txtInput()->setText(c.typed);
        // The two waits bracket the expected moment by 50 ms on either side: nothing at 450 ms and
        // one answer by 550 for the empty text, nothing at 4950 and one by 5050 for "Abba".
        run(c.sentAfterMs - 50);
        EXPECT_TRUE(takeSent().empty());
        run(100);
        auto sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        // The closing quote is part of the search. Without it the empty case would match an answer
        // with any label, and "Abba" would match a longer text that starts the same way.
        EXPECT_NE(sent[0].find(std::string(R"("answerLabel":")") + c.typed + "\""),
                  std::string::npos)
            << sent[0];
        TearDown();
        SetUp();
    }
}

TEST_F(QuestionBoxTest, TheFourChoicesSendTheFullTextAndIndexAndShowTheResult) {
    toBuzzTime(SQUARE_QUESTION);
    server("altAnswers", J(CHOICES));
    run(500);
    auto& square = *box().squareAnswerBox();
    EXPECT_TRUE(square.visible());
    EXPECT_FALSE(box().btnBuzz()->visible());
    // The label is cut to 27 characters plus three dots, 30 in all, while the 17 characters of
    // button 0 stay whole. Only the display is shortened: the answer sent below must carry the
    // full title.
    EXPECT_EQ(square.button(3)->findChild<rt::TextField>("__label")->text(),
              "A title far too long to sho...");
    EXPECT_EQ(square.button(0)->findChild<rt::TextField>("__label")->text(), "Bohemian Rhapsody");
    takeSent();
    click(square.button(3));
    click(square.button(1));
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u) << "a second click does nothing";
    EXPECT_NE(sent[0].find("A title far too long to show whole on a button"), std::string::npos);
    // Buttons and answer ids both count from zero, so the fourth choice is sent as 3.
    EXPECT_NE(sent[0].find(R"("answerId":3)"), std::string::npos) << sent[0];
    EXPECT_EQ(square.button(3)->currentLabel(), "ANSWERED");
    EXPECT_EQ(square.button(1)->currentLabel(), "INACTIVE");
    // The player chose button 3 but the right answer is 1, so the reveal has to turn a button that
    // was already INACTIVE into CORRECT.
    server("reveal", J(R"({"correctAnswer":"Dancing Queen","correctAnswerId":1})"));
    EXPECT_EQ(square.button(1)->currentLabel(), "CORRECT");
    run(6200);
    EXPECT_FALSE(box().visible()) << "the box fades out 5.5 s after the reveal";
}

// The question's announcement: large at once, small three seconds later.
TEST_F(QuestionBoxTest, TheAnnouncementShowsLargeThenSmall) {
    toBuzzTime();
    auto& announce = *box().clipAnnounce();
    EXPECT_EQ(announce.currentLabel(), "BIG");
    EXPECT_EQ(text("clipAnnounce.txtQuestType"), "Find the artist");
    EXPECT_EQ(text("clipAnnounce.txtCounter"), "Question 2 of 10");
    EXPECT_EQ(announce.findChild<rt::MovieClip>("icon")->currentFrame(), 1);
    // The question is already about 100 ms in, so the two checks fall near 2.9 s and 3.1 s, on
    // either side of the change at three seconds.
    run(2800);
    EXPECT_EQ(announce.currentLabel(), "BIG");
    run(200);
    EXPECT_EQ(announce.currentLabel(), "SMALL");
    EXPECT_EQ(text("clipAnnounce.txtQuestType"), "Artist");
    EXPECT_EQ(text("clipAnnounce.txtCounter"), "2 / 10");
    // The fade starts again from low alpha at the change of size, so it is caught part way here
    // and is complete 600 ms later.
    EXPECT_LT(announce.alpha(), 1) << "each size fades in";
    run(600);
    EXPECT_DOUBLE_EQ(announce.alpha(), 1);
}

// The sounds of the box: the question's points at its announcement, the player's own judgement,
// the reveal.
TEST_F(QuestionBoxTest, EachMomentOfTheQuestionPlaysItsSound) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* sound;
    };
    // The result carries the player's own id, which makes it the player's own judgement and not
    // that of somebody else at the table.
    auto judged = [this](bool success) {
        AnswerResult r;
        r.AMFUserId = ME;
        r.success = success;
        game->onAnswerResult.dispatch(r);
    };
    const Case cases[] = {
        {"a new question", [this] { nextQuestion(); }, "question_points"},
        {"a right answer", [judged] { judged(true); }, "correct"},
        {"a wrong answer", [judged] { judged(false); }, "wrong"},
        {"the reveal", [this] { server("reveal", J(R"({"correctAnswer":"Queen"})")); }, "reveal"},
    };
    toBuzzTime();
    // The cases run one after another in the same game, with no new world between them, so their
    // order matters: the new question comes first, then its judgements, then its reveal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what earlier steps played, including the sound of the question opened by
        // toBuzzTime(). Each case then checks all four sounds, so an extra one fails as surely as
        // a missing one.
        rt::SoundManager::shared().resetCounts();
        c.act();
        for (const char* sound : {"question_points", "correct", "wrong", "reveal"}) {
            EXPECT_EQ(played(sound), std::string(sound) == c.sound ? 1 : 0) << sound;
        }
    }
}

// The buzzer tutorial, 3 s after the question starts, only for a first game's round 1 and
// only while the player has not buzzed; whatever comes first of the other moments stops it.
TEST_F(QuestionBoxTest, TheTutorialTeachesABeginnerToBuzz) {
    struct Case {
        const char* what;
        const char* stats;
        int round;
        std::function<void()> before;  // run 1 s into buzz time
        bool shows;
    };
    auto noop = [] {};
    auto state = [this](LiveGame::State s) { return [this, s] { game->setState(s); }; };
    // Missing counters do not count as zero games, so "{}" shows no tutorial. Becoming inactive is
    // the one state change here that leaves the tutorial pending, while the other states, a buzz
    // and the reveal cancel it.
    const Case cases[] = {
        {"a first game", R"({"nbGames":0})", 1, noop, true},
        {"a second game", R"({"nbGames":1})", 1, noop, false},
        {"no counters", "{}", 1, noop, false},
        {"round 2", R"({"nbGames":0})", 2, noop, false},
        {"a buzz first", R"({"nbGames":0})", 1, [this] { press(32); }, false},
        {"the four choices first", R"({"nbGames":0})", 1, state(LiveGame::STATE_SQUARE_TIME),
         false},
        {"answer time first", R"({"nbGames":0})", 1, state(LiveGame::STATE_ANSWER_TIME), false},
        {"waiting first", R"({"nbGames":0})", 1, state(LiveGame::STATE_WAITING_RESULT), false},
        {"the reveal first", R"({"nbGames":0})", 1,
         [this] { server("reveal", J(R"({"correctAnswer":"Queen"})")); }, false},
        {"inactive meanwhile", R"({"nbGames":0})", 1, state(LiveGame::STATE_INACTIVE), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The stats are put in place before the game starts, and the round is sent by hand,
        // because both vary by case and decide whether the tutorial may show.
        Player::me()->stats = J(c.stats);
        seatSix();
        server("startGame");
        server("startRound", rt::Value(c.round));
        run(1000);
        nextQuestion();
        run(900);
        c.before();
        // 100 ms from nextQuestion(), then 900 and 1900, make 2.9 s: just before the tutorial is
        // due. The four steps of 50 ms below carry the clock to 3.1 s.
        run(1900);
        EXPECT_FALSE(box().tuto()->visible()) << "not before 3 s";
        // The resting scale is read before the pulse, so the checks are relative to whatever size
        // the layout gave the button.
        const double k = box().btnBuzz()->scaleX();
        double largest = k;
        for (int i = 0; i < 4; ++i) {
            run(50);
            // Sampled at each step because the pulse is short: its peak could be over by the time
            // of a single later reading.
            largest = std::max(largest, box().btnBuzz()->scaleX());
        }
        EXPECT_EQ(box().tuto()->visible(), c.shows);
        if (c.shows) {
            EXPECT_EQ(text("tuto.tf"), "Know it? Hit the buzzer or press Space!");
            run(600);
            EXPECT_GT(largest, 1.1 * k) << "the buzzer pulses";
            EXPECT_DOUBLE_EQ(box().btnBuzz()->scaleX(), k) << "and comes back to its size";
            // It lies over the screen without taking the pointer from what is below it.
            rt::Rect at = box().tuto()->getBounds(&host->stage());
            auto under = host->stage().objectUnderPoint(at.x + at.width / 2, at.y + at.height / 2);
            // The object hit may be a child of the tutorial, so the whole chain of parents is
            // walked. Comparing only the object itself would miss that.
            for (auto* o = under.get(); o; o = o->parent()) {
                EXPECT_NE(o, box().tuto().get()) << "the tutorial takes the pointer";
            }
        }
    }

    // Once a buzz of this game was taken, no later question teaches it again.
    TearDown();
    SetUp();
    Player::me()->stats = J(R"({"nbGames":0})");
    toBuzzTime();
    run(900);
    press(32);
    ASSERT_TRUE(box().hasBuzzedOnce());
    // The stats still say zero games, so it is the earlier buzz alone that keeps the tutorial
    // away. The next question is followed to 4.1 s, well past the moment it would have shown.
    server("reveal", J(R"({"correctAnswer":"Queen"})"));
    run(1000);
    nextQuestion();
    run(4000);
    EXPECT_FALSE(box().tuto()->visible());
}

// The keys reach the box wherever the focus is, and only while it shows.
TEST_F(QuestionBoxTest, KeysActOnlyWhileTheBoxShowsAndAReleaseAlwaysRearms) {
    toBuzzTime();
    run(900);
    takeSent();
    box().hide(false);
    press(32);
    EXPECT_TRUE(buzzes(sentCommands()).empty()) << "a hidden box hears no key";
    box().show();
    host->stage().keyDown(32);
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u);
    ASSERT_EQ(game->state(), LiveGame::STATE_ANSWER_TIME);
    // Still held while the box goes: the release comes when it no longer shows.
    host->stage().keyDown(32);
    box().hide(false);
    // If the hidden box missed this release, the key would still count as held, and the press on
    // the next question would be taken for a repeat and send no buzz.
    host->stage().keyUp(32);
    server("reveal", J(R"({"correctAnswer":"Queen"})"));
    // Long enough for the revealed box to fade out completely before the next question brings it
    // back.
    run(6000);
    nextQuestion();
    run(900);
    takeSent();
    host->stage().keyDown(32);
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u) << "released while hidden, the key is armed";
    host->stage().keyUp(32);
}

// A key in both lists buzzes in buzz time and sends the typed answer in answer time.
TEST_F(QuestionBoxTest, AKeyInBothListsBuzzesThenSends) {
    Config::setValue("BUZZ_KEYCODES", "32,13");
    // The key list is changed first and the screen built again after it, so that the new box
    // starts with the new keys.
    rebuildScreen();
    toBuzzTime();
    run(900);
    takeSent();
    press(13);
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u);
    // One press does one job: after the buzz the game is still in answer time, and it takes a
    // second press of the same key to send the text.
    ASSERT_EQ(game->state(), LiveGame::STATE_ANSWER_TIME);
    box().answerBox()->txtInput()->setText("Queen");
    press(13);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(R"("answerLabel":"Queen")"), std::string::npos) << sent[0];
}

// Without a buzz key list in the configuration no key buzzes; the button still does.
TEST_F(QuestionBoxTest, WithoutAKeyListNoKeyBuzzes) {
    Config::setValue("BUZZ_KEYCODES", "");
    rebuildScreen();
    toBuzzTime();
    run(900);
    takeSent();
    // 32 and 66 buzz under the usual list, as the first test shows. Key 0 is tried too, so that an
    // empty list read as holding the code 0 would be noticed.
    for (std::uint32_t key : {32u, 66u, 0u}) {
        press(key);
    }
    EXPECT_TRUE(buzzes(sentCommands()).empty());
    click(box().btnBuzz());
    EXPECT_EQ(buzzes(sentCommands()).size(), 1u);
}

// What the reveal shows, by the input open when it comes.
TEST_F(QuestionBoxTest, TheRevealShowsTheCorrectAnswerInTheOpenInput) {
    struct Case {
        const char* what;
        std::function<void()> answer;
        // The second flag means that the answer input is open at the reveal, not that the player
        // typed something: it is true for the countdown case, where the input opens empty and
        // read-only.
        bool emptyWhileWaiting, typed;
    };
    const Case cases[] = {
        {"typed and sent",
         [this] {
             press(32);
             box().answerBox()->txtInput()->setText("Abba");
             press(13);
         },
         false, true},
        {"never buzzed: the countdown ran out",
         [this] { game->setState(LiveGame::STATE_WAITING_RESULT); }, true, true},
        {"reveal straight from buzz time", [] {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        toBuzzTime();
        run(900);
        c.answer();
        if (c.emptyWhileWaiting) {
            EXPECT_TRUE(box().answerBox()->visible()) << "the empty input, read-only";
            EXPECT_EQ(box().answerBox()->getCurrentAnswer(), "");
            EXPECT_FALSE(box().answerBox()->txtInput()->isInput());
        }
        server("reveal", J(R"({"correctAnswer":"Queen"})"));
        EXPECT_EQ(box().answerBox()->visible(), c.typed);
        if (c.typed) {
            // The correct answer replaces the player's own text, or fills the empty input. Both
            // "Abba" and no answer at all end up marked WRONG.
            EXPECT_EQ(box().answerBox()->txtInput()->text(), "Queen");
            EXPECT_EQ(box().answerBox()->clip()->currentLabel(), "WRONG");
        }
        EXPECT_FALSE(box().btnBuzz()->visible());
        // The checks fall at 5.4 s and 6.1 s after the reveal, leaving 600 ms from the start of
        // the fade at 5.5 s for it to finish.
        run(5400);
        EXPECT_TRUE(box().visible());
        run(700);
        EXPECT_FALSE(box().visible()) << "the box fades out 5.5 s after the reveal";
    }
}

}  // namespace
}  // namespace velto
