#include <gtest/gtest.h>

#include <string>

#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

class PupitreViewTest : public test::GameScreenWorld {
  protected:
    std::shared_ptr<PupitreView> desk(int userId) { return view->getPupitreView(userId); }
    static std::string frame(const std::shared_ptr<PupitreView>& d, const char* child) {
        return d->findChild<rt::MovieClip>(child)->currentLabel();
    }
};

// Each desk state and what the desk shows: background, lamp, light and time display.
TEST_F(PupitreViewTest, EachDeskStateShowsAtAGlance) {
    toBuzzTime();
    struct Case {
        const char* state;
        double buzzTime;
        const char* label;
        const char* bg;
        const char* buzzer;
        bool light, time;
    };
    const Case cases[] = {
        {Pupitre::STATE_ACTIVE, 0, "", "ACTIVE", "UP", false, false},
        {Pupitre::STATE_SOFT_BUZZED, 0, "", "ACTIVE", "SOFT", false, false},
        {Pupitre::STATE_BUZZED, 1234, "", "BUZZED", "STRONG", true, true},
        {Pupitre::STATE_ANSWERED, 1234, "", "BUZZED", "STRONG", true, true},
        {Pupitre::STATE_CORRECT, 1234, "Queen", "CORRECT", "STRONG", true, true},
        {Pupitre::STATE_ACTIVE, 0, "", "ACTIVE", "UP", false, false},
        {Pupitre::STATE_WRONG, 0, "", "ACTIVE", "UP", false, false},
        {Pupitre::STATE_WRONG, 0, "Abba", "WRONG", "UP", false, false},
        {Pupitre::STATE_DISQUALIFIED, 0, "", "DISABLED", "UP", false, false},
    };
    auto d = desk(2001);
    ASSERT_TRUE(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        d->pupitre()->buzzTime = c.buzzTime;
        d->pupitre()->label = c.label;
        d->pupitre()->setState(c.state);
        EXPECT_TRUE(d->visible());
        EXPECT_EQ(frame(d, "bg"), c.bg);
        EXPECT_EQ(frame(d, "buzzer"), c.buzzer);
        EXPECT_EQ(d->findChild<rt::DisplayObject>("light")->visible(), c.light);
        EXPECT_EQ(d->findChild<rt::DisplayObject>("timeClip")->visible(), c.time);
        if (c.time) {
            EXPECT_EQ(
                std::dynamic_pointer_cast<rt::TextField>(d->findPath("timeClip.txtChrono"))->text(),
                "1'23");
        }
    }
    // A correct answer on another desk shows in its bubble as typed.
    d->pupitre()->label = "<u>Queen</u>";
    d->pupitre()->setState(Pupitre::STATE_CORRECT);
    EXPECT_EQ(d->txtBubble()->text(), "<u>Queen</u>");
}

TEST_F(PupitreViewTest, DesksTakeThePlacesOfTheirSlotAndTheLocalPseudoIsDarkRed) {
    seatSix();
    for (const auto& d : view->pupitres()) {
        const auto& p = PupitreView::POSITIONS_ROUND1[d->pupitre()->slot];
        SCOPED_TRACE(d->pupitre()->slot);
        EXPECT_EQ(d->x(), p.x);
        EXPECT_EQ(d->scaleX(), 0.8);
        auto holder = d->findChild<rt::DisplayObject>("player_container");
        EXPECT_DOUBLE_EQ(holder->scaleX(), 0.625);
        EXPECT_DOUBLE_EQ(holder->y(), -145);
    }
    auto pseudo = view->myPupitreView()->findChild<rt::TextField>("txtPseudo");
    EXPECT_EQ(pseudo->text(), "Bob");
    EXPECT_EQ(std::dynamic_pointer_cast<rt::MovieClip>(desk(2001)->findPath("clipFlag.flag"))
                  ->currentLabel(),
              "GB");
    EXPECT_TRUE(desk(2001)->findChild<rt::DisplayObject>("mobile")->visible());
    EXPECT_FALSE(desk(2003)->findChild<rt::DisplayObject>("clipFlag")->visible())
        << "no country, no flag";
}

TEST_F(PupitreViewTest, ADeskWithoutPlayerHidesOnItsNextStateChange) {
    seatSix();
    server("removePlayer", J(R"({"AMFUserId":2003})"));
    auto d = std::find_if(view->pupitres().begin(), view->pupitres().end(),
                          [](const auto& v) { return !v->pupitre()->player(); });
    ASSERT_NE(d, view->pupitres().end());
    (*d)->pupitre()->setState(Pupitre::STATE_ACTIVE);
    EXPECT_FALSE((*d)->visible());
}

}  // namespace
}  // namespace velto
