#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/Shape.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "view/game/EndGamePanel.h"
#include "view/game/FightBar.h"
#include "view/game/GameScreenWorld.h"
#include "view/game/PupitreView.h"

namespace velto {
namespace {

using test::J;

// The lower half of the screen at 800 x 480: every desk of rounds 1, 2 and 3 whole and apart,
// with its bubble, emotion and points showing, the duel bars beside the duel desks, and the
// results above everything.
class GameViewDesksTest : public test::GameScreenWorld {
  protected:
    void TearDown() override {
        GameScreenWorld::TearDown();
        Device::type = Device::TYPE_DESKTOP;
    }

    rt::Rect onStage(const rt::DisplayObjectPtr& o) const { return o->getBounds(&host->stage()); }

    static bool inside(const rt::Rect& r) {
        constexpr double SLACK = 0.5;
        return r.left() >= -SLACK && r.top() >= -SLACK && r.right() <= 800 + SLACK &&
               r.bottom() <= 480 + SLACK;
    }

    // Each seated desk chats, claps and scores, then every piece a player reads is measured.
    void checkDesks(const std::string& moment) {
        const auto& desks = view->pupitres();
        for (const auto& desk : desks) {
            // Points first: they close the bubble.
            desk->showPoints(3);
            desk->say(std::string("Who sings it?"));
            desk->setEmotion("clap");
        }
        run(900);
        shot("desks-" + moment + "-" + (Device::isMobile() ? "mobile-" : "desktop-") + lang);
        std::vector<rt::Rect> bodies;
        for (const auto& desk : desks) {
            ASSERT_TRUE(desk->visible()) << moment;
            SCOPED_TRACE(moment + " " + desk->pupitre()->player()->pseudo());
            std::vector<std::pair<std::string, rt::DisplayObjectPtr>> pieces;
            for (const char* name :
                 {"bg", "txtPseudo", "txtScore", "timeClip", "clipLevel", "clipFlag", "mobile",
                  "clipMaster", "clipBuddy", "player_container", "pointsAnim", "emotClap"}) {
                pieces.emplace_back(name, desk->findPath(name));
            }
            pieces.emplace_back(desk->bubble()->name(), desk->bubble());
            for (const auto& [name, piece] : pieces) {
                ASSERT_TRUE(piece) << name;
                rt::Rect r = onStage(piece);
                EXPECT_TRUE(inside(r)) << name << " at " << r.left() << "," << r.top() << " "
                                       << r.width << "x" << r.height;
            }
            rt::Rect pseudo = onStage(desk->findPath("txtPseudo"));
            for (const char* below : {"txtScore", "timeClip"}) {
                EXPECT_TRUE(pseudo.intersected(onStage(desk->findPath(below))).isEmpty())
                    << "the pseudo runs into " << below;
            }
            bodies.push_back(onStage(desk->findPath("bg")));
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            for (std::size_t j = i + 1; j < bodies.size(); ++j) {
                EXPECT_TRUE(bodies[i].intersected(bodies[j]).isEmpty())
                    << moment << ": desks " << i << " and " << j << " overlap";
            }
        }
    }

    void toRound(int round, const char* qualified) {
        server("setState", "end_round");
        server("setQualifiedList", J(qualified));
        // The eliminated desks have faded out.
        run(4500);
        server("startRound", rt::Value(round));
        // Past the round's jingle and, in the duel, the raising of the bars.
        run(round == 3 ? 2100 : 1700);
    }

    // The whole game, up to the duel with its bars.
    void playToTheDuel() {
        toBuzzTime();
        run(1600);
        checkDesks("round1");
        toRound(2, R"({"1234":true,"2001":true,"2004":true,"2005":true,"2002":false,
            "2003":false})");
        ASSERT_EQ(view->pupitres().size(), 4u);
        checkDesks("round2");
        toRound(3, R"({"1234":true,"2001":true,"2004":false,"2005":false})");
        ASSERT_EQ(view->pupitres().size(), 2u);
        ASSERT_TRUE(view->fightBar());
        checkDesks("duel");
    }

    // At the end of a duel with bubbles and emotions up.
    void checkResultsOnTop() {
        toBuzzTime();
        server("startRound", rt::Value(3));
        run(2100);
        for (const auto& desk : view->pupitres()) {
            desk->say(std::string("So close!"));
            desk->setEmotion("happy");
        }
        // A track picture still showing when the game ends.
        auto picture = rt::Shape::create();
        picture->graphics().beginFill(0xff00ff);
        picture->graphics().drawRect(-400, -240, 800, 480);
        std::dynamic_pointer_cast<rt::DisplayObjectContainer>(view->findPath("container_pics"))
            ->addChild(picture);
        server("gameResult", J(R"({"win":true,"answers":{"new":3,"old":0}})"));
        run(1000);
        const auto& panel = view->endGamePanel();
        ASSERT_TRUE(panel);
        rt::Rect area = onStage(panel->findPath("bg"));
        auto centre = host->stage().objectUnderPoint(area.left() + area.width / 2,
                                                     area.top() + area.height / 2);
        bool inPanel = false;
        for (const rt::DisplayObject* o = centre.get(); o; o = o->parent()) {
            inPanel = inPanel || o == panel.get();
        }
        EXPECT_TRUE(inPanel);

        // Inside the panel's rounded corners.
        constexpr int INSET = 20;
        auto pixels = [this, &area] {
            host->step();
            cairo_surface_t* s = host->surface();
            cairo_surface_flush(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
            int left = std::max(0, static_cast<int>(area.left()) + INSET);
            int right = std::min(w, static_cast<int>(area.right()) - INSET);
            int top = std::max(0, static_cast<int>(area.top()) + INSET);
            int bottom = std::min(h, static_cast<int>(area.bottom()) - INSET);
            std::vector<unsigned char> out;
            for (int y = top; y < bottom && left < right; ++y) {
                const unsigned char* row = data + y * stride;
                out.insert(out.end(), row + left * 4, row + right * 4);
            }
            return out;
        };
        auto withGame = pixels();
        shot("desks-end-" + lang);
        for (const char* layer : {"container_pupitres", "container_questionbox", "container_chrono",
                                  "container_fightbars", "container_chatbox", "container_pics"}) {
            view->findPath(layer)->setVisible(false);
        }
        EXPECT_TRUE(withGame == pixels()) << "the game shows through the results panel";
    }
};

TEST_F(GameViewDesksTest, EveryRoundsDesksShowWholeAndApartWithTheDuelBarsBesideThem) {
    struct Case {
        const char* type;
        const char* lang;
    };
    const Case cases[] = {{Device::TYPE_DESKTOP, "en"}, {Device::TYPE_MOBILE, "fr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.lang);
        TearDown();
        Device::type = c.type;
        lang = c.lang;
        SetUp();
        if (Device::isMobile()) {
            // On a device the desks' layer stands on the screen's bottom edge.
            auto layer = view->findPath("container_pupitres");
            Dock::attach(layer.get(), Dock::BOTTOM, 0, 0);
        }
        playToTheDuel();
        if (HasFatalFailure()) {
            return;
        }
        for (int side : {1, 2}) {
            rt::Rect bar = onStage(view->fightBar()->bar(side));
            EXPECT_TRUE(inside(bar)) << "bar " << side;
            for (const auto& desk : view->pupitres()) {
                for (const char* piece : {"bg", "player_container", "txtPseudo"}) {
                    EXPECT_TRUE(bar.intersected(onStage(desk->findPath(piece))).isEmpty())
                        << "bar " << side << " covers " << piece;
                }
            }
        }
    }
}

// Nothing of the game below shows through the results: the panel is what a press at its centre
// reaches, and its pixels are the same whether the question box, desks and bars are there or
// not.
TEST_F(GameViewDesksTest, TheResultsPanelIsDrawnAboveEveryPieceOfTheGame) {
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        TearDown();
        lang = language;
        SetUp();
        checkResultsOnTop();
    }
}

}  // namespace
}  // namespace velto
