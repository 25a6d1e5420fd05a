/*
 * Checks the end-of-game panel: gauge arithmetic, wording, the timed filling of the gauges, token
 * counting, the level-up animation, replay and disposal. A test fills a GameRewards with stat(),
 * hands it to build(), moves time on with frames() and reads the display tree by dotted paths.
 * Tweener and Texts hold static state, so the fixture resets both before and after a test. The
 * waits follow the panel's own schedule, so a change to its delays or durations shifts the
 * expected values here.
 */
#include "view/game/EndGamePanel.h"

#include <fstream>
#include <sstream>

#include "classes/Player.h"
#include "platform/display/MouseEvent.h"
#include "platform/render/HeadlessHost.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "support/GoldenImage.h"
#include "utils/BitmapObject.h"
#include "utils/Texts.h"
#include "view/game/AnimLevelUp.h"
#include "view/game/ParticleEffectWorld.h"

namespace velto::test {
namespace {

// Fixture that shows the panel on a layer centred on an 800 by 480 headless stage. Time moves only
// through frames(), which keeps the clock and the tweens together.
class EndGamePanelTest : public ParticleEffectWorld {
  protected:
    void SetUp() override {
        rt::TextField::installSymbolFactory();
        ParticleEffectWorld::SetUp();
        loadTexts();
        rt::Tweener::reset();
        // Gives the tweener the manual clock's time before a panel adds its first tween.
        rt::Tweener::update(clock.now());
        layer->setPosition(400, 240);
        host.stage().addChild(layer);
    }
    void TearDown() override {
        // Tests of gaugeFrame or of the level-up alone build no panel. A test may also have
        // disposed its panel already, so dispose() has to bear a second call.
        if (panel) {
            panel->dispose();
        }
        rt::Tweener::reset();
        Texts::resetForTests();
        ParticleEffectWorld::TearDown();
    }
    // The English texts afresh, with no draw from a group counted yet.
    static void loadTexts() {
        Texts::resetForTests();
        std::ifstream in(std::string(VELTO_DATA_DIR) + "/texts/en/texts.xml");
        std::stringstream text;
        text << in.rdbuf();
        Texts::setLang("en");
        Texts::processFile("texts.xml", text.str());
    }
    void frames(double ms) {
        // Runs whole frames until ms is covered, so a part of a frame is rounded up to a full one.
        // The small margin keeps rounding errors in the sum from adding an extra frame when ms is
        // an exact multiple of FRAME_MS.
        for (double t = 0; t + 1e-6 < ms; t += FRAME_MS) {
            run(FRAME_MS);
            // Updated after each frame rather than once at the end, so that delays and tweens
            // which follow one another take place in their order.
            rt::Tweener::update(clock.now());
        }
    }
    static ResultStat stat(double old, double now, double floor, double step, double next,
                           int tokens = 0) {
        ResultStat s;
        s.old = old;
        s.newValue = now;
        s.floor = floor;
        s.step = step;
        s.next = next;
        // Derived here so that it agrees with the two values: stat(4, 7, ...) has a delta of 3,
        // shown as "(+3)".
        s.delta = now - old;
        s.nbTokens = tokens;
        return s;
    }
    std::string text(const std::string& path) const {
        return panel->findChild<rt::TextField>(path)->text();
    }
    // Gauges count from 1; the tests read answers at 1, velto at 2 and xp at 4.
    int redFrame(int k) const {
        return panel->findChild<rt::MovieClip>("clipStat" + std::to_string(k) + ".redGauge")
            ->currentFrame();
    }
    // After a second call, panel, text() and redFrame() refer to the newer panel.
    void build(int round, const GameRewards& r) {
        panel = EndGamePanel::create(round, r);
        layer->addChild(panel);
    }

    rt::HeadlessHost host{800, 480};
    // The level-up animation appears here beside the panel, not inside it, so tests look for it
    // among this layer's children.
    std::shared_ptr<rt::Sprite> layer = rt::Sprite::create();
    std::shared_ptr<EndGamePanel> panel;
};

TEST_F(EndGamePanelTest, GaugeFrameAndCounter) {
    struct Case {
        ResultStat s;
        double v;
        int frame;
        const char* counter;
    };
    // With 21 frames the expected values fit 1 + 20 * (v - floor) / (step - floor): 4 of 5 gives
    // frame 17. The counter's target is step until the new value passes it, then next: 7 is past 5
    // and shows "7/10", while 5 of 5 still shows "5/5". A delta of 0 drops the bracket.
    const Case cases[] = {
        {stat(4, 7, 0, 5, 10), 4, 17, "7/10 (+3)"},
        {stat(2, 5, 0, 5, 10), 5, 21, "5/5 (+3)"},
        {stat(5, 5, 0, 10, 20), 0, 1, "5/10"},
        {stat(5, 5, 0, 10, 20), -3, 1, "5/10"},    // below the floor: kept at 1
        {stat(5, 5, 0, 10, 20), 30, 21, "5/10"},   // above the step: kept at N
        {stat(5, 5, 10, 10, 20), 10, 21, "5/10"},  // no range: full once reached
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndGamePanel::gaugeFrame(c.s, c.v, 21), c.frame) << c.counter;
        EXPECT_EQ(EndGamePanel::counterText(c.s), c.counter);
    }
}

TEST_F(EndGamePanelTest, ALossInRoundTwoWithoutTokens) {
    GameRewards r;
    r.answers = stat(3, 5, 0, 10, 20);
    r.xp = stat(100, 140, 0, 200, 400);
    build(2, r);
    EXPECT_EQ(text("txtTitle"), "Out in round 2");
    EXPECT_EQ(text("btnReplay.__label"), "Try again");
    auto buzzer = panel->findChild<rt::DisplayObject>("clipBuzzer");
    EXPECT_FALSE(buzzer->visible());
    EXPECT_EQ(panel->nbTokensTotal(), 0);
    // Long enough for the xp gauge, which starts at 5 s, to fill, so the frames read below are
    // final ones.
    frames(8000);
    EXPECT_FALSE(buzzer->visible());
    EXPECT_EQ(redFrame(1), EndGamePanel::gaugeFrame(r.answers, 5, 21));
    EXPECT_EQ(redFrame(4), EndGamePanel::gaugeFrame(r.xp, 140, 21));
    // Its top edge lies 60 below the top of the screen.
    EXPECT_NEAR(panel->getBounds(&host.stage()).y, 60, 0.5);
}

TEST_F(EndGamePanelTest, GaugesFillOneAfterAnotherOnTheirDelays) {
    GameRewards r;
    r.win = true;
    r.answers = stat(0, 6, 0, 10, 20);
    r.velto = stat(0, 4, 0, 10, 20);
    // Looks the gauge up at each call, because the panel does not exist yet when the lambda is
    // made.
    auto g1 = [&] { return panel->findChild<rt::DisplayObject>("clipStat1"); };
    build(3, r);
    EXPECT_FALSE(g1()->visible());
    // The first gauge appears at 2 s, enlarged to 1.2 and still empty; the extra frame steps past
    // that moment.
    frames(2000 + FRAME_MS);
    EXPECT_TRUE(g1()->visible());
    EXPECT_DOUBLE_EQ(g1()->scaleX(), 1.2);
    EXPECT_EQ(redFrame(1), 1);
    frames(950);  // 0.3 s wait and 0.6 s fill
    EXPECT_EQ(redFrame(1), EndGamePanel::gaugeFrame(r.answers, 6, 21));
    EXPECT_EQ(redFrame(2), 1);  // the second gauge starts at 3 s
    frames(600);
    EXPECT_DOUBLE_EQ(g1()->scaleX(), 1);
    // Brings the time to about 5 s, well past the second gauge's end at 3.9 s (3 s start, 0.3 s
    // wait, 0.6 s fill).
    frames(1500);
    EXPECT_EQ(redFrame(2), EndGamePanel::gaugeFrame(r.velto, 4, 21));
}

TEST_F(EndGamePanelTest, AWinCountsEachLandedTokenAndLevelsUp) {
    Player::me()->level = 4;
    GameRewards r;
    r.win = true;
    // Going from 150 to 260 passes the step of 200, which fills the gauge and sets off the
    // level-up. The two tokens are added to the total only as they land.
    r.xp = stat(150, 260, 0, 200, 400, 2);
    build(3, r);
    EXPECT_EQ(text("txtTitle"), "You won the game!");
    EXPECT_EQ(text("btnReplay.__label"), "Play again");
    // The win itself counts as one token from the start; a loss without tokens starts at 0.
    EXPECT_EQ(panel->nbTokensTotal(), 1);
    frames(5000 + 900 + 2 * FRAME_MS);  // the xp gauge is full
    EXPECT_EQ(redFrame(4), 21);
    // Held by the test, so that the animation can still be questioned after it has left the layer.
    std::shared_ptr<AnimLevelUp> anim;
    for (const auto& c : layer->children()) {
        if (auto a = std::dynamic_pointer_cast<AnimLevelUp>(c)) {
            anim = a;
        }
    }
    ASSERT_TRUE(anim);
    // The levels shown are one above the stored one: a stored 4 reads as going from 5 to 6.
    EXPECT_EQ(anim->nextLevel(), 6);
    EXPECT_EQ(anim->findChild<rt::TextField>("clipLevel.clipOldLevel.__label")->text(), "5");
    EXPECT_EQ(anim->findChild<rt::TextField>("clipLevel.clipNewLevel.__label")->text(), "6");
    // The message and the level's name show as pictures of themselves while the timeline runs.
    for (const char* path : {"clipTxt.txtLabel", "clipTxt.txtName"}) {
        auto field = anim->findChild<rt::TextField>(path);
        EXPECT_FALSE(field->visible()) << path;
        EXPECT_TRUE(BitmapObject::copyOf(field)) << path;
    }
    frames(1200);  // the last launched leaves first, after 0.5 s, and flies 0.7 s
    EXPECT_EQ(panel->nbTokensTotal(), 2);
    EXPECT_EQ(text("clipBuzzer.clipCount.tf"), "+2");
    frames(500);
    EXPECT_EQ(panel->nbTokensTotal(), 3);
    EXPECT_EQ(text("clipBuzzer.clipCount.tf"), "+3");
    frames(10000);
    EXPECT_EQ(anim->parent(), nullptr);  // gone 10 s after its start
    EXPECT_TRUE(anim->isDisposed());
}

TEST_F(EndGamePanelTest, ReplayIsAskedOnceAfterTheFadeOut) {
    build(1, GameRewards());
    int replays = 0;
    panel->onReplay.add([&](const std::string& reason, bool retry) {
        EXPECT_EQ(reason, "END");
        EXPECT_TRUE(retry);
        ++replays;
    });
    auto button = panel->findChild<rt::DisplayObject>("btnReplay");
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    button->dispatchEvent(click);  // before its fade-in starts: ignored
    frames(400);
    EXPECT_EQ(replays, 0);
    // Brings the time to 600 ms, when the button takes clicks.
    frames(200);
    rt::MouseEvent again(rt::MouseEvent::CLICK);
    button->dispatchEvent(again);
    rt::MouseEvent third(rt::MouseEvent::CLICK);
    button->dispatchEvent(third);
    frames(400);
    // Now 400 ms after the accepted click and 1 s after the first, so this also shows that the
    // early click asked for nothing. The request comes within the next 200 ms.
    EXPECT_EQ(replays, 0);
    frames(200);
    EXPECT_EQ(replays, 1);
    EXPECT_FALSE(panel->visible());
    // Leaves time for the third click to show up as a second request, had it been taken.
    frames(2000);
    EXPECT_EQ(replays, 1);
}

TEST_F(EndGamePanelTest, QuoteOnDesktopOnlyAndDisposeCancelsWhatIsPending) {
    build(1, GameRewards());
    auto quote = panel->findChild<rt::DisplayObject>("clipQuote");
    // The quote is still hidden at 6.4 s and stands at its final height by 7.1 s.
    frames(6400);
    EXPECT_FALSE(quote->visible());
    frames(700);
    EXPECT_TRUE(quote->visible());
    EXPECT_DOUBLE_EQ(quote->y(), 85);
    panel->dispose();

    Device::type = Device::TYPE_MOBILE;
    GameRewards r;
    r.answers = stat(0, 6, 0, 10, 20);
    build(1, r);
    frames(7000);
    EXPECT_FALSE(panel->findChild<rt::DisplayObject>("clipQuote")->visible());

    build(1, r);
    panel->dispose();
    // The first gauge would have appeared at 2 s, so finding it hidden after 4 s shows that its
    // pending delay was cancelled.
    frames(4000);
    EXPECT_FALSE(panel->findChild<rt::DisplayObject>("clipStat1")->visible());
}

TEST_F(EndGamePanelTest, AClickOnTheLevelUpRemovesItAtOnce) {
    auto anim = AnimLevelUp::create(9);
    layer->addChild(anim);
    anim->start();
    // Far short of the 10 s after which the animation leaves by itself, so its removal below is
    // due to the click.
    frames(1000);
    EXPECT_GT(anim->currentFrame(), 1);
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    anim->dispatchEvent(click);
    EXPECT_EQ(anim->parent(), nullptr);
    EXPECT_FALSE(anim->visible());
}

TEST_F(EndGamePanelTest, ThePanelAndTheLevelUpAsAPlayerSeesThem) {
    // The quote is drawn from its group: the first one, so that the picture is the same each run.
    Texts::setRandom([] { return 0.0; });
    Player::me()->level = 4;
    GameRewards r;
    r.win = true;
    r.answers = stat(12, 19, 10, 20, 40);
    r.velto = stat(340, 395, 0, 500, 1000);
    r.victories = stat(9, 10, 0, 10, 25, 1);
    // Passes 1000 and so levels up. With one token for the win, one for victories and one here,
    // the total ends at 3.
    r.xp = stat(880, 1010, 0, 1000, 1500, 1);
    build(3, r);
    // The xp gauge starts at 5 s and fills until 5.9 s, so this picture is taken just before its
    // end.
    frames(5000 + 850);
    host.step();
    host.writePng("/tmp/velto-fx-levelup.png");
    for (const auto& c : layer->children()) {
        if (auto a = std::dynamic_pointer_cast<AnimLevelUp>(c)) {
            a->dispose();
        }
    }
    // At about 8.35 s the gauges are full and the quote is in place, so the golden picture shows
    // the panel at rest.
    frames(2500);
    host.step();
    host.writePng("/tmp/velto-fx-endpanel.png");
    EXPECT_TRUE(matchesGolden(host.surface(), "gameEndPanel"));
    EXPECT_EQ(panel->nbTokensTotal(), 3);
}

}  // namespace
}  // namespace velto::test
