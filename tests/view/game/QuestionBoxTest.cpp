#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

class QuestionBoxTest : public test::GameScreenWorld {
  protected:
    QuestionBox& box() { return *view->questionBox(); }
    static std::vector<std::string> buzzes(const std::vector<std::string>& sent) {
        std::vector<std::string> out;
        for (const auto& s : sent) {
            if (s == "buzz") {
                out.push_back(s);
            }
        }
        return out;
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
    game->onPenalty.dispatch(2000);
    run(1000);
    game->onPenalty.dispatch(500);
    EXPECT_TRUE(box().penaltyActive());
    EXPECT_EQ(box().btnBuzz()->alpha(), 0.3);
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
    EXPECT_EQ(host->stage().focus(), input.txtInput());
    // Typed over the selected placeholder, through the stage as the keyboard does.
    host->stage().textInput("  <Queen>/ ");
    EXPECT_EQ(input.getCurrentAnswer(), "Queen");
    press(13);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(R"("answerLabel":"Queen")"), std::string::npos) << sent[0];
    EXPECT_EQ(input.clip()->currentLabel(), "ANSWERED");
    EXPECT_FALSE(input.btnSend()->visible());
    EXPECT_FALSE(input.txtInput()->isInput());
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
        run(c.sentAfterMs - 50);
        EXPECT_TRUE(takeSent().empty());
        run(100);
        auto sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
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
    EXPECT_EQ(square.button(3)->findChild<rt::TextField>("__label")->text(),
              "A title far too long to sho...");
    EXPECT_EQ(square.button(0)->findChild<rt::TextField>("__label")->text(), "Bohemian Rhapsody");
    takeSent();
    click(square.button(3));
    click(square.button(1));
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u) << "a second click does nothing";
    EXPECT_NE(sent[0].find("A title far too long to show whole on a button"), std::string::npos);
    EXPECT_NE(sent[0].find(R"("answerId":3)"), std::string::npos) << sent[0];
    EXPECT_EQ(square.button(3)->currentLabel(), "ANSWERED");
    EXPECT_EQ(square.button(1)->currentLabel(), "INACTIVE");
    server("reveal", J(R"({"correctAnswer":"Dancing Queen","correctAnswerId":1})"));
    EXPECT_EQ(square.button(1)->currentLabel(), "CORRECT");
    run(6200);
    EXPECT_FALSE(box().visible()) << "the box fades out 5.5 s after the reveal";
}

}  // namespace
}  // namespace velto
