/*
 * These tests check one desk of the game: its state machine, the points it signals and the text of
 * its buzz time. The fixture seats a player, listens to the desk's two signals and collects them
 * in lists, so a test acts on the desk and then compares state, fields and signals. Timed changes
 * need both the manual clock and an `Updater` pass, which `wait` combines. A desk without a player
 * is free and ignores answers and reveals, so those tests build their own.
 */
#include "classes/Pupitre.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "utils/Updater.h"

namespace velto {
namespace {

class PupitreTest : public ::testing::Test {
  protected:
    // The player is seated before the listeners are added, so nothing that seating may signal gets
    // into the lists.
    void SetUp() override {
        Updater::init({}, false);
        auto player = Player::create();
        player->AMFUserId = 7;
        player->_pseudo = "7Zoe";
        desk.setPlayer(player);
        desk.pointsAdded.add([this](const std::optional<PointsEvent>& e) { points.push_back(e); });
        desk.stateChanged.add([this] { states.emplace_back(Pupitre::stateName(desk.state())); });
    }
    void TearDown() override { Updater::reset(); }
    // One jump and one pass, so a timer is judged at exactly the time reached and not at steps in
    // between.
    void wait(double ms) {
        clock.advance(ms);
        Updater::update();
    }

    // Declared ahead of the desk so that the manual clock is already in force when the desk is
    // built.
    rt::ScopedManualClock clock;
    Pupitre desk{2};
    // An entry without a value records a signal that carried no points event, which differs from
    // no signal at all.
    std::vector<std::optional<PointsEvent>> points;
    std::vector<std::string> states;
};

// Whole seconds, then the remaining milliseconds divided by ten and cut: 1239.9 gives 1 and 23,
// not 24. Negative times count as zero, and huge ones stop at 10^12 seconds.
TEST(PupitreText, BuzzTimeShowsSecondsThenHundredths) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {{0, "0'00"},      {1234, "1'23"},   {605, "0'60"},
                 {12000, "12'00"}, {59999, "59'99"}, {1239.9, "1'23"},
                 {9, "0'00"},      {-5, "0'00"},     {1e300, "1000000000000'00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Pupitre::buzzTimeToString(c.ms), c.text) << c.ms;
    }
}

TEST_F(PupitreTest, SoftBuzzReturnsToActiveAfter100Ms) {
    desk.buzz(false);
    wait(99);
    EXPECT_EQ(desk.state(), Pupitre::STATE_SOFT_BUZZED);
    wait(1);
    EXPECT_EQ(desk.state(), Pupitre::STATE_ACTIVE);
}

TEST_F(PupitreTest, StrongBuzzWithinASoftBuzzCancelsTheReturnToActive) {
    desk.buzz(false);
    wait(50);
    desk.buzz(true, 1500);
    // Runs to 250 ms after the soft buzz, well past its 100 ms, so a surviving timer would have
    // put the desk back to active.
    wait(200);
    EXPECT_EQ(desk.state(), Pupitre::STATE_BUZZED);
    EXPECT_EQ(desk.buzzTime, 1500);
    EXPECT_EQ(states, (std::vector<std::string>{"SOFT_BUZZED", "BUZZED"}));
}

TEST_F(PupitreTest, SetStateSignalsEvenWhenUnchanged) {
    desk.setState(Pupitre::STATE_ACTIVE);
    desk.setState(Pupitre::STATE_ACTIVE);
    EXPECT_EQ(states.size(), 2u);
}

// The signal carries the step from the desk's score to the new one in whole numbers: 3.7 on a desk
// at 1 gives 2. A score of 0 is a real score and gives -2 on a desk at 2, while an absent score
// gives nothing. For 1e10 the step wraps by 2^32 twice: 10000000000 - 8589934592 = 1410065408.
TEST_F(PupitreTest, AnswerResultScoresAsPunches) {
    const struct {
        const char* what;
        double before;
        std::optional<double> score;
        std::optional<double> value;  // none: no signal
    } cases[] = {
        {"a score of 0 on a desk at 2", 2, 0.0, -2.0},
        {"no score", 2, std::nullopt, std::nullopt},
        {"the desk's own score", 2, 2.0, std::nullopt},
        {"a fraction is cut", 1, 3.7, 2.0},
        // Past the 32-bit range the step wraps as the server's integers do.
        {"a score past the integers", 0, 1e10, 1410065408.0},
        {"a score far below them", 0, -1e10, -1410065408.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The desk serves every row, so the signals of the row before must go.
        points.clear();
        desk.score = c.before;
        AnswerResult r;
        r.score = c.score;
        desk.setAnswerResult(r);
        if (!c.value) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ASSERT_EQ(points.size(), 1u);
        ASSERT_TRUE(points[0]);
        EXPECT_EQ(points[0]->value, *c.value);
        EXPECT_EQ(points[0]->delay, 0);
        EXPECT_EQ(points[0]->label, "PUNCH");
        // The desk keeps the score as received, 3.7 included; only the signalled step is cut.
        EXPECT_EQ(desk.score, *c.score);
    }
}

TEST_F(PupitreTest, AnswerResultLabelAndBuzzTime) {
    desk.buzzTime = 900;
    AnswerResult r;
    r.label = "";
    r.success = true;
    desk.setAnswerResult(r);
    // An empty label is shown as dots, so an answer without text stays visible.
    EXPECT_EQ(desk.label, "...");
    EXPECT_TRUE(desk.isCorrect);
    EXPECT_EQ(desk.buzzTime, 900) << "a zero time keeps the desk's";
    r.label = "Queen";
    r.time = 1200;
    desk.setAnswerResult(r);
    EXPECT_EQ(desk.label, "Queen");
    EXPECT_EQ(desk.buzzTime, 1200);
}

TEST_F(PupitreTest, AnswerResultOnAFreeDeskChangesNothing) {
    Pupitre free(0);
    AnswerResult r;
    r.label = "x";
    r.success = true;
    r.score = 5;
    free.setAnswerResult(r);
    EXPECT_EQ(free.label, "");
    EXPECT_FALSE(free.isCorrect);
    EXPECT_EQ(free.score, 0);
}

TEST_F(PupitreTest, ResultFiresItsStepsOrOneNullOrNothing) {
    ResultEntry same;
    same.score = 0;
    same.rank = 3;
    // The score equals the desk's 0, so there is no signal, but the rank is still taken over.
    desk.setResult(same);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(desk.rank, 3);

    ResultEntry plain;
    plain.score = 4;
    desk.setResult(plain);
    ASSERT_EQ(points.size(), 1u);
    // A changed score without steps gives one signal with no event, telling listeners to refresh
    // without a step to show.
    EXPECT_FALSE(points[0]);

    points.clear();
    ResultEntry steps;
    steps.score = 6;
    // Each step is signalled separately with its own delay and label. They add up to 2, the way
    // from 4 to 6, and the score itself comes from the entry.
    steps.points = std::vector<PointsEvent>{{1, 0, std::nullopt}, {1, 300, "FAST"}};
    desk.setResult(steps);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1]->label, "FAST");
    EXPECT_EQ(points[1]->delay, 300);
    EXPECT_EQ(desk.score, 6);
}

TEST_F(PupitreTest, RevealOfAFreeDeskChangesNothing) {
    Pupitre free(1);
    free.setState(Pupitre::STATE_ACTIVE);
    free.reveal();
    EXPECT_EQ(free.state(), Pupitre::STATE_ACTIVE);
    desk.isCorrect = true;
    desk.reveal();
    EXPECT_EQ(desk.state(), Pupitre::STATE_CORRECT);
    desk.isCorrect = false;
    desk.reveal();
    EXPECT_EQ(desk.state(), Pupitre::STATE_WRONG);
}

TEST_F(PupitreTest, ResetsClearTheQuestion) {
    desk.label = "x";
    desk.isCorrect = true;
    desk.rank = 2;
    desk.buzzTime = 100;
    desk.score = 9;
    desk.resetBeforeRound();
    EXPECT_EQ(desk.state(), Pupitre::STATE_INIT);
    EXPECT_EQ(desk.label, "");
    EXPECT_FALSE(desk.isCorrect);
    EXPECT_EQ(desk.rank, 0);
    EXPECT_EQ(desk.buzzTime, 0);
    EXPECT_EQ(desk.score, 9) << "the round's scores are the live game's";
}

TEST_F(PupitreTest, DisposeUnseatsAndDropsListenersAndTheSoftBuzz) {
    int assigned = 0;
    desk.playerAssigned.add([&] { ++assigned; });
    desk.buzz(false);
    desk.dispose();
    // The listener joined after the fixture seated the player, so this one signal is the
    // unseating. It is sent before the listeners are dropped.
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(desk.player(), nullptr);
    EXPECT_EQ(desk.stateChanged.numListeners(), 0u);
    EXPECT_EQ(desk.pointsAdded.numListeners(), 0u);
    wait(200);
    // Past the 100 ms the state has not moved, so the pending return to active was cancelled, and
    // disposing does not reset the state.
    EXPECT_EQ(desk.state(), Pupitre::STATE_SOFT_BUZZED);
}

}  // namespace
}  // namespace velto
