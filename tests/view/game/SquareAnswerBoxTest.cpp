/*
 * Checks the four-button answer box inside a real game screen: how long answers are shortened on
 * the labels, what a click reports, and which sounds accompany opening and picking. The order is
 * setup() with the answers, show(), a wait, then a click, which reaches listeners through
 * onAnswered.
 */
#include "view/game/SquareAnswerBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound/SoundManager.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

class SquareAnswerBoxTest : public test::GameScreenWorld {
  protected:
    void SetUp() override {
        test::GameScreenWorld::SetUp();
        // Done after the screen is built, so that the play counts start from zero in each test.
        rt::SoundManager::resetShared();
    }
    SquareAnswerBox& square() { return *view->questionBox()->squareAnswerBox(); }
    std::string label(int i) {
        return square().button(i)->findChild<rt::TextField>("__label")->text();
    }
    static std::string times(const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    }
};

// A label shows at most 30 characters, counted as letters and not bytes, so that a cut never
// splits an accented letter; the full text is what a click reports.
TEST_F(SquareAnswerBoxTest, LabelsShowThirtyCharactersAndTheClickReportsTheFullText) {
    struct Case {
        std::string answer, shown;
    };
    // Up to 30 letters fit as they are; beyond that the label keeps 27 and adds three dots. The
    // last answer has 34 letters, so it is cut after "li".
    const Case cases[] = {
        {times("a", 30), times("a", 30)},
        {times("a", 31), times("a", 27) + "..."},
        {times("\xC3\xA9", 30), times("\xC3\xA9", 30)},
        {times("\xC3\xA9", 31), times("\xC3\xA9", 27) + "..."},
        {"Bj\xC3\xB6rk and the Sugarcubes live 1988", "Bj\xC3\xB6rk and the Sugarcubes li..."},
    };
    std::vector<std::pair<int, std::string>> picked;
    square().onAnswered.add([&](int i, const std::string& text) { picked.emplace_back(i, text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        square().setup({"One", "Two", c.answer, "Four"});
        EXPECT_EQ(label(2), c.shown);
        square().show();
        run(500);
        // Leaves just this round's clicks in the list, as the listener is added once for all
        // cases.
        picked.clear();
        click(square().button(2));
        click(square().button(0));
        EXPECT_EQ(picked, (std::vector<std::pair<int, std::string>>{{2, c.answer}}))
            << "the second click finds every button inactive";
        EXPECT_EQ(square().selectedId(), 2);
    }
    // A list of another length leaves the buttons as they were.
    square().setup({"Only", "three", "choices"});
    EXPECT_EQ(label(0), "One");
    // Even a refused list clears the earlier pick: the loop ended with button 2 selected.
    EXPECT_EQ(square().selectedId(), -1);
}

TEST_F(SquareAnswerBoxTest, OpeningAndPickingHaveTheirSounds) {
    auto& sounds = rt::SoundManager::shared();
    square().setup({"One", "Two", "Three", "Four"});
    // Filling in the answers is silent; the sound belongs to show().
    EXPECT_EQ(sounds.playCount("square"), 0);
    square().show();
    EXPECT_EQ(sounds.playCount("square"), 1);
    run(500);
    click(square().button(1));
    EXPECT_EQ(sounds.playCount("send_answer"), 1);
    EXPECT_EQ(square().button(1)->currentLabel(), "ANSWERED");
}

}  // namespace
}  // namespace velto
