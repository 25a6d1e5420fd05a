/*
 * Lays out the whole game screen with the header over it and measures what is really painted. One
 * test plays a game through its moments, on desktop and phone and in two languages, and after each
 * moment checks that the pieces stay on screen and do not overlap. Another compares the layers'
 * edges with their docking lines at two scales, and the last looks at the debug buttons. Device
 * type, language, debug flag and scale have to be set before a screen is built, so the tests tear
 * the fixture or the view down and build it again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/PaintedArea.h"
#include "utils/AppInfo.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "view/HUD/HUDPlaylistName.h"
#include "view/Interface.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

// The upper half of the game screen with the header over it, at 800 x 480: what a player reads
// there never lies under something else, nor off the screen.
class GameScreenLayoutTest : public test::GameScreenWorld {
  protected:
    void SetUp() override {
        // Set before the base class builds the screen, so that the screen is made for this kind of
        // device.
        Device::type = mobile ? Device::TYPE_MOBILE : Device::TYPE_DESKTOP;
        GameScreenWorld::SetUp();
        ui = Interface::create();
        ui->setPosition(400, 240);
        // Added after the game view, which puts the header above it in the display order.
        host->stage().addChild(ui);
        ui->init();
        ui->onPageChanged("game");
    }
    void TearDown() override {
        // The interface leaves the stage before the base class destroys the host that owns it.
        if (ui) {
            ui->dispose();
            host->stage().removeChild(ui);
            ui.reset();
        }
        GameScreenWorld::TearDown();
        Device::type = Device::TYPE_DESKTOP;
    }

    // Walks up to the root, since one hidden or fully transparent ancestor is enough to hide the
    // object. A null pointer skips the loop and counts as not shown.
    static bool shown(const rt::DisplayObjectPtr& o) {
        for (const rt::DisplayObject* p = o.get(); p; p = p->parent()) {
            if (!p->visible() || p->alpha() <= 0) {
                return false;
            }
        }
        return o != nullptr;
    }

    struct Piece {
        std::string name;
        rt::Rect area;
        bool header;
    };
    // Collects what can be seen right now, so a piece that is hidden or paints nothing takes no
    // part in the checks. Header items are marked because they are compared with the game's pieces
    // but not with one another.
    std::vector<Piece> pieces() const {
        std::vector<Piece> out;
        auto add = [&out](const std::string& name, const rt::DisplayObjectPtr& o, bool header) {
            if (shown(o)) {
                if (rt::Rect r = test::paintedArea(*o, 0); !r.isEmpty()) {
                    out.push_back({name, r, header});
                }
            }
        };
        add("chat box", view->chatBox(), false);
        add("question box", view->questionBox(), false);
        add("countdown", view->chronoView(), false);
        add("banner", view->messager(), false);
        add("track picture", view->trackPicture(), false);
        for (const auto& [key, item] : ui->hudItems()) {
            // Header items that currently sit in another container are left out.
            if (item && item->parent() == ui->container_header().get()) {
                add("header " + key, item, true);
            }
        }
        return out;
    }
    static std::string describe(const Piece& p) { return test::describeArea(p.name, p.area); }
    void expectClear(const std::string& state) {
        // Renders a frame first, so that the areas measured belong to the current state.
        host->step();
        std::vector<Piece> all = pieces();
        const rt::Rect screen{0, 0, 800, 480};
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Half a pixel of anti-aliased edge is not the piece leaving the screen.
            rt::Rect inside = all[i].area.intersected(screen);
            EXPECT_NEAR(inside.width, all[i].area.width, 0.5) << state << ": " << describe(all[i]);
            EXPECT_NEAR(inside.height, all[i].area.height, 0.5)
                << state << ": " << describe(all[i]);
            // Starting at i + 1 compares each pair once and no piece with itself.
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                if (all[i].header && all[j].header) {
                    continue;
                }
                EXPECT_TRUE(all[i].area.intersected(all[j].area).isEmpty())
                    << state << ": " << describe(all[i]) << " overlaps " << describe(all[j]);
            }
        }
        // Pictures are written only when the environment variable names a directory; the checks do
        // not depend on them.
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host->writePng(std::string(out) + "/layout-" + (mobile ? "mobile-" : "") + lang + "-" +
                           state + ".png");
        }
    }
    // A playlist name as long as the header's label takes.
    void nameThePlaylist() {
        if (auto label = HUDPlaylistName::instance()) {
            label->setName(lang == "fr" ? "Les tubes des années 80" : "Eighties Hits Forever");
        }
    }

    bool mobile = false;
    std::shared_ptr<Interface> ui;
};

constexpr const char* PICTURES = R"({"artist":"news/tonight.png","album":"news/tonight.png"})";

TEST_F(GameScreenLayoutTest, NothingTheUpperHalfShowsHidesAnotherPieceInAnyState) {
    auto question = [](int type) {
        return std::string(R"({"questOrder":2,"questTotal":10,"points":3,"id":7,"extracts":[],)") +
               R"("questType":)" + std::to_string(type) + R"(,"pictures":)" + PICTURES + "}";
    };
    auto startQuestion = [this, question](int type) {
        server("initQuestion", J(question(type).c_str()));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
    };
    // A named moment and the steps that lead to it from the one before. The steps reach the view
    // through the fixture, so they keep working after the screen has been rebuilt.
    struct State {
        const char* name;
        std::function<void()> reach;
    };
    // One game through its moments; each state follows the one above.
    const State states[] = {
        {"waiting",
         [this] {
             seatSix();
             // Repeated for each language and device, as a new screen starts with a new label.
             nameThePlaylist();
             server("messageReceived",
                    J(R"({"message":"[happy] Hi all!","sender":2001,"type":"NORMAL"})"));
             run(2000);
         }},
        {"round-banner",
         [this] {
             server("startGame");
             server("startRound", rt::Value(1));
             server("messageReceived", J(R"({"message":"Get ready for the first round!"})"));
             run(4000);
         }},
        {"question",
         [&] {
             startQuestion(1);
             run(1500);
         }},
        {"typed-answer",
         [this] {
             // 32 is one of the configured buzz keys; it opens the answer box that the next lines
             // fill.
             press(32);
             run(200);
             view->questionBox()->answerBox()->txtInput()->setText("Queen");
         }},
        {"reveal-typed",
         [this] {
             // 13 is the configured answer key, so the typed text is submitted before the server
             // reveals the answer.
             press(13);
             server("reveal", J(R"({"correctAnswer":"Queen"})"));
             run(1200);
         }},
        {"artist-picture",
         [&] {
             run(8000);
             startQuestion(1);
             // Measured 10.2 s into a question of 20 s, while it is still running.
             run(9000 + 1200);
         }},
        {"four-choices",
         [&] {
             run(8000);
             startQuestion(2);
             run(3500);
             // The choices arrive 3.5 s after the start, and one of the titles is too long for its
             // button, which tests the layout at its widest.
             server("altAnswers", J(CHOICES));
             run(200);
         }},
        {"reveal-choices",
         [this] {
             // Id 1 is the second entry of CHOICES, counted from 0, and matches the answer text.
             server("reveal", J(R"({"correctAnswer":"Dancing Queen","correctAnswerId":1})"));
             run(1200);
         }},
        {"qualification",
         [this] {
             run(8000);
             server("setQualifiedList", J(R"({"1234":true,"2001":true,"2002":true,"2003":true})"));
             run(900);
         }},
        {"duel",
         [&] {
             run(4000);
             // Two names remain of the four qualified before, which sets up the duel of round 3.
             server("setQualifiedList", J(R"({"1234":true,"2001":true})"));
             run(4000);
             server("startRound", rt::Value(3));
             run(6000);
             startQuestion(1);
             run(3500);
         }},
        {"results",
         [this] {
             server("gameResult", J(R"({"win":true,"answers":{"new":3,"old":0}})"));
             server("messageReceived", J(R"({"message":"Thanks for playing!"})"));
             run(3000);
         }},
    };
    for (bool onPhone : {false, true}) {
        for (const char* language : {"en", "fr"}) {
            SCOPED_TRACE(std::string(language) + (onPhone ? " on a phone" : " on a desktop"));
            // The screen is torn down before language and device change, and SetUp then reads
            // both. The first pass discards the screen the test framework had set up.
            TearDown();
            lang = language;
            mobile = onPhone;
            SetUp();
            for (const State& s : states) {
                s.reach();
                expectClear(s.name);
            }
        }
    }
}

// Each layer lands on its docking line whatever the screen's scale: the page layer is centred
// on the stage and scaled by the global scale, as the application places it.
TEST_F(GameScreenLayoutTest, EachLayerLandsOnItsDockingLineAtAnyScale) {
    struct Line {
        const char* layer;
        char edge;  // 'l'eft, 't'op, 'r'ight or 'b'ottom, in stage pixels at scale 1
        double at;
    };
    // Positions are for the 800 x 480 stage: the bottom banner's line is 480 - 60 = 420, expected
    // at 840 when the scale is 2.
    const Line lines[] = {
        {"container_questionbox", 't', 50},  {"container_chrono", 't', 80},
        {"container_messager_top", 't', 80}, {"container_messager_bottom", 'b', 480 - 60},
        {"container_chatbox", 'l', 5},       {"container_chatbox", 't', 0},
        {"container_masterboard", 'b', 480}, {"clipDebug", 'r', 800 - 10},
        {"clipDebug", 'b', 480 - 10},
    };
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The old view goes before the scale changes, so that the one under test is built entirely
        // at the new scale.
        view->dispose();
        host->stage().removeChild(view);
        AppInfo::setGlobalScale(scale);
        rt::HeadlessHost screen(static_cast<int>(800 * scale), static_cast<int>(480 * scale));
        auto page = rt::Sprite::create();
        // The page's origin is the middle of the enlarged stage, (800, 480) at scale 2.
        page->setPosition(400 * scale, 240 * scale);
        page->setScaleX(scale);
        page->setScaleY(scale);
        screen.stage().addChild(page);
        view = GameView::create(game.get());
        page->addChild(view);
        for (const Line& l : lines) {
            SCOPED_TRACE(std::string(l.layer) + " " + l.edge);
            // Bounds are taken in stage coordinates, so they include the page's position and
            // scale.
            rt::Rect b = view->findPath(l.layer)->getBounds(&screen.stage());
            double edge = l.edge == 'l'   ? b.left()
                          : l.edge == 't' ? b.top()
                          : l.edge == 'r' ? b.right()
                                          : b.bottom();
            EXPECT_NEAR(edge, l.at * scale, 0.5);
        }
        view->dispose();
        page->removeChild(view);
        // Puts a view back on the fixture's own stage, because the next pass and TearDown both
        // remove it from there, and the local screen ends with this pass.
        view = GameView::create(game.get());
        host->stage().addChild(view);
    }
    // The scale is global and would otherwise reach later tests.
    AppInfo::setGlobalScale(1);
}

// The debug tools stand in the bottom right corner, their labels readable, and go once the
// game is under way.
TEST_F(GameScreenLayoutTest, TheDebugPhaseButtonsSitInTheCornerWithTheirNames) {
    // Built again with the flag on, since the screen of the first SetUp was made without it.
    TearDown();
    Config::setDEBUG(true);
    SetUp();
    seatSix();
    nameThePlaylist();
    auto debug = view->findPath("clipDebug");
    ASSERT_TRUE(shown(debug));
    rt::Rect area = test::paintedArea(*debug, 0);
    // 10 pixels in from the right and bottom edges: 800 - 10 and 480 - 10, with a pixel of
    // tolerance for the painted edge.
    EXPECT_NEAR(area.right(), 790, 1);
    EXPECT_NEAR(area.bottom(), 470, 1);
    for (int phase = 1; phase <= 3; ++phase) {
        auto label = view->findChild<rt::TextField>("clipDebug.btnPhase" + std::to_string(phase) +
                                                    ".__label");
        EXPECT_EQ(label->text(), "PHASE " + std::to_string(phase));
    }
    // The debug clip is not among the measured pieces, so this checks the rest of the screen while
    // it is present.
    expectClear("debug");
    Config::setDEBUG(false);
}

}  // namespace
}  // namespace velto
