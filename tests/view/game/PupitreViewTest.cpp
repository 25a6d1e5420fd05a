/*
 * Checks the desks of the game screen: places, state display, speech bubble, score counting,
 * points clips, duel bars, achievements, buddy button and debug clicks. Input comes from server
 * commands, from fields and states set on the desk's model, or from direct calls on the view.
 * Since the view reacts to a state change or an updateScore() call, a test sets the fields first
 * and triggers the reaction after. Simulated time is then run in pieces, and labels, visibility,
 * texts and sound counts are read between them. Several tests reuse one desk for many rows and let
 * it settle in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/PointerInput.h"
#include "platform/sound/SoundManager.h"
#include "utils/DynProps.h"
#include "view/game/FightBar.h"
#include "view/game/GameScreenWorld.h"
#include "view/game/KOParticles.h"
#include "view/game/MasterBoard.h"
#include "view/game/PlayerView.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

using test::J;

class PupitreViewTest : public test::GameScreenWorld {
  protected:
    std::shared_ptr<PupitreView> desk(int userId) { return view->getPupitreView(userId); }
    // The frame label is how a clip tells its state, such as "BUZZED" for a background.
    static std::string frame(const std::shared_ptr<PupitreView>& d, const char* child) {
        return d->findChild<rt::MovieClip>(child)->currentLabel();
    }
    // Takes a dotted path, so a nested clip such as "bubble_default.icon" can be asked for. It
    // reads the clip's own flag, whatever its parents show.
    static bool showing(const std::shared_ptr<PupitreView>& d, const char* child) {
        return d->findPath(child)->visible();
    }
    static std::string score(const std::shared_ptr<PupitreView>& d) {
        return d->findChild<rt::TextField>("txtScore")->text();
    }
    // Counts since the last resetShared(), which is why tests reset the sounds just before the
    // step they measure.
    static int played(const char* sound) { return rt::SoundManager::shared().playCount(sound); }
    void SetUp() override {
        test::GameScreenWorld::SetUp();
        rt::SoundManager::resetShared();
    }
    void TearDown() override {
        // The blacklist and the device type are shared by the whole process, so a test that
        // changed them would otherwise affect the next one.
        SFSGame::blackList() = rt::Value::object();
        Device::type = Device::TYPE_DESKTOP;
        test::GameScreenWorld::TearDown();
    }
};

// Each desk state and what the desk shows: background, lamp, light and time display.
TEST_F(PupitreViewTest, EachDeskStateShowsAtAGlance) {
    toBuzzTime();
    struct Case {
        Pupitre::State state;
        double buzzTime;
        const char* label;
        const char* bg;
        const char* buzzer;
        bool light, time;
    };
    // One desk goes through the rows in order, so the second STATE_ACTIVE row also shows that
    // lamp, light and time are cleared after a correct answer. STATE_WRONG depends on the label:
    // empty, the desk looks active; with "Abba" it turns to "WRONG".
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
        // Time and label come before the state, because the display is read straight after
        // setState() with no frame in between.
        d->pupitre()->buzzTime = c.buzzTime;
        d->pupitre()->label = c.label;
        d->pupitre()->setState(c.state);
        EXPECT_TRUE(d->visible());
        EXPECT_EQ(frame(d, "bg"), c.bg);
        EXPECT_EQ(frame(d, "buzzer"), c.buzzer);
        EXPECT_EQ(d->findChild<rt::DisplayObject>("light")->visible(), c.light);
        EXPECT_EQ(d->findChild<rt::DisplayObject>("timeClip")->visible(), c.time);
        if (c.time) {
            // 1234 ms reads as 1'23: one second and 23 hundredths, with the last digit dropped.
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
        // The table is indexed by slot and not by the order of the desks in the list.
        const auto& p = PupitreView::POSITIONS_ROUND1[d->pupitre()->slot];
        SCOPED_TRACE(d->pupitre()->slot);
        EXPECT_EQ(d->x(), p.x);
        EXPECT_EQ(d->scaleX(), 0.8);
        auto holder = d->findChild<rt::DisplayObject>("player_container");
        // 0.8 for the desk times 0.625 for the holder gives an avatar scale of 0.5.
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

// Where each desk and its avatar sit, by round and device: the holder keeps one avatar size
// at every desk scale, 10 pixels higher for a female avatar; round 2 glides, the duel jumps.
TEST_F(PupitreViewTest, EachRoundAndDevicePlacesTheDesksAndTheirAvatars) {
    std::string six = SIX_PLAYERS;
    // A replace of length 0 inserts the text. It lands in front of the level of player 2004, who
    // so becomes the one female avatar among the six.
    six.replace(six.find(R"("level":25)"), 0, R"("avatarProps":{"sexe":"F"},)");
    auto holder = [](const std::shared_ptr<PupitreView>& d) {
        return d->findChild<rt::DisplayObject>("player_container");
    };
    auto female = [](const std::shared_ptr<PupitreView>& d) {
        return d->pupitre()->player()->AMFUserId == 2004;
    };
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        if (mobile) {
            TearDown();
            // Has to come after TearDown(), which sets the type back to desktop, and before
            // SetUp(), which builds the view.
            Device::type = Device::TYPE_MOBILE;
            SetUp();
        }
        server("initGame", J(six.c_str()));
        run(200);
        const auto& table =
            mobile ? PupitreView::MOBILE_POSITIONS_ROUND1 : PupitreView::POSITIONS_ROUND1;
        for (const auto& d : view->pupitres()) {
            SCOPED_TRACE(d->pupitre()->slot);
            const auto& p = table.at(static_cast<std::size_t>(d->pupitre()->slot));
            EXPECT_EQ(d->x(), p.x);
            EXPECT_EQ(d->y(), mobile ? 0 : -60);
            EXPECT_EQ(d->scaleX(), mobile ? 1 : 0.8);
            // Both products are the same: 1 times 0.5 on mobile, 0.8 times 0.625 on desktop.
            EXPECT_DOUBLE_EQ(holder(d)->scaleX(), mobile ? 0.5 : 0.625);
            // On desktop this gives -145 for the others and -155 for 2004, on mobile -130 and
            // -140.
            EXPECT_DOUBLE_EQ(holder(d)->y(), (mobile ? -130 : -145) - (female(d) ? 10 : 0));
        }
        // The mobile pass ends after the places of round 1; the rounds below are tried on desktop.
        if (mobile) {
            EXPECT_EQ(PupitreView::POSITIONS()[4].x, -325);
            Device::type = Device::TYPE_DESKTOP;
            continue;
        }
        EXPECT_EQ(PupitreView::POSITIONS()[4].x, -300);
        EXPECT_EQ(PupitreView::POSITIONS()[4].rotation, -20);

        // Round 2: the desk that becomes slot 1 glides there at its "INIT".
        server("startGame");
        server("startRound", rt::Value(2));
        run(1000);
        auto eve = desk(2004);
        double from = eve->x();
        // Changing the slot alone moves nothing here; the state change that follows starts the way
        // to the new place.
        eve->pupitre()->slot = 1;
        eve->pupitre()->setState(Pupitre::STATE_INIT);
        // 250 ms falls within the glide and 300 ms more is past its end, so the desk is seen both
        // on its way and arrived.
        run(250);
        EXPECT_NE(eve->x(), from);
        EXPECT_NE(eve->x(), 90) << "on its way";
        run(300);
        EXPECT_EQ(eve->x(), 90);
        EXPECT_EQ(eve->y(), -30);
        EXPECT_EQ(eve->scaleX(), 1);
        // The desk is now at scale 1, so the holder goes from 0.625 to 0.5 and the avatar keeps
        // its size.
        EXPECT_DOUBLE_EQ(holder(eve)->scaleX(), 0.5);
        EXPECT_DOUBLE_EQ(holder(eve)->y(), -147.5);

        // The duel: the finalists jump to their places.
        server("startRound", rt::Value(3));
        run(1000);
        eve->pupitre()->slot = 0;
        eve->pupitre()->setState(Pupitre::STATE_INIT);
        // Read with no time run since the state change: a glide would still show the old place.
        EXPECT_EQ(eve->x(), -270);
        EXPECT_EQ(eve->y(), -30);
    }
}

TEST_F(PupitreViewTest, ADeskWithoutPlayerHidesOnItsNextStateChange) {
    seatSix();
    server("removePlayer", J(R"({"AMFUserId":2003})"));
    // A desk without a player has no user id to look it up by, so it's found through its empty
    // player.
    auto d = std::find_if(view->pupitres().begin(), view->pupitres().end(),
                          [](const auto& v) { return !v->pupitre()->player(); });
    ASSERT_NE(d, view->pupitres().end());
    (*d)->pupitre()->setState(Pupitre::STATE_ACTIVE);
    EXPECT_FALSE((*d)->visible());
}

// What one message does to a desk's bubble: shown text, frame, icon, emotion and sound.
TEST_F(PupitreViewTest, ABubbleShowsTheTextLessItsTagsWithTheEmotionOfTheLastTag) {
    seatSix();
    run(500);
    struct Case {
        // The rows fit a cut from the first "[" to the last "]": "bravo [CLAP] my [friend]" leaves
        // "bravo " with its space, "[happy] and [ko]" leaves nothing, and "[angry] ab" leaves "
        // ab" before masking.
        const char* msg;
        const char* type;
        int userId;
        // A mark such as "*" replaces each character but the spaces: "<b>hi</b> yo" becomes nine
        // marks, a space and two marks. An empty filter keeps the bubble shut, "N" leaves the text
        // as it is, and a "WRONG" answer isn't masked.
        const char* filter;  // null: the sender is not reported
        bool open;
        const char* text;
        const char* frame;
        bool icon;
        const char* emotion;  // emotion clip shown, or ""
        int chatSounds;
    };
    // "[WRITING]" opens a bubble on another player's desk but not on the local one. From a
    // reported player the same notice comes as nine marks and without the icon.
    const Case cases[] = {
        {"hello", "NORMAL", 2001, nullptr, true, "hello", "NORMAL", false, "", 1},
        {"[happy]", "NORMAL", 2001, nullptr, false, "", "", false, "emotHappy", 1},
        {"bravo [CLAP] my [friend]", "NORMAL", 2001, nullptr, true, "bravo ", "NORMAL", false,
         "emotClap", 0},
        {"[happy] and [ko]", "NORMAL", 2001, nullptr, false, "", "", false, "", 0},
        {"x", "NORMAL", 2001, nullptr, true, "x", "NORMAL", false, "", 0},
        {"[CORRECT]", "CORRECT", 2001, nullptr, true, "", "CORRECT", true, "", 0},
        {"Abba", "WRONG", 2001, nullptr, true, "Abba", "WRONG", false, "", 0},
        {"[WRITING]", "NORMAL", 2001, nullptr, true, "", "WRITING", true, "", 0},
        {"[WRITING]", "NORMAL", ME, nullptr, false, "", "", false, "", 0},
        {"<b>hi</b> yo", "NORMAL", 2001, "*", true, "********* **", "NORMAL", false, "", 1},
        {"[angry] ab", "NORMAL", 2001, "*", true, " **", "NORMAL", false, "", 0},
        {"Abba", "WRONG", 2001, "*", true, "Abba", "WRONG", false, "", 0},
        {"go away", "NORMAL", 2001, "", false, "", "", false, "", 1},
        {"go away", "NORMAL", 2001, "N", true, "go away", "NORMAL", false, "", 1},
        {"[WRITING]", "NORMAL", 2001, "#", true, "#########", "WRITING", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg + std::string(" ") + std::to_string(c.userId) + " " +
                     (c.filter ? c.filter : "-"));
        // Emptied for each row, so that a player reported in one row isn't filtered in the next.
        SFSGame::blackList() = rt::Value::object();
        if (c.filter) {
            SFSGame::blackList().set(std::to_string(c.userId), true);
            Config::setValue("BLACKLIST_FILTER", c.filter);
        }
        auto d = desk(c.userId);
        // Without arguments say() closes the bubble; the following second lets the previous row's
        // bubble and emotion end before the sounds are reset.
        d->say();
        run(1000);
        rt::SoundManager::resetShared();
        d->say(std::string(c.msg), c.type, 0);
        run(300);
        EXPECT_EQ(d->bubble()->visible(), c.open);
        if (c.open) {
            EXPECT_EQ(d->txtBubble()->text(), c.text);
            EXPECT_EQ(d->bubble()->currentLabel(), c.frame);
            EXPECT_EQ(showing(d, "bubble_default.icon"), c.icon);
            // The desk is scaled by 0.8, so the bubble's 1.25 brings it back to full size.
            EXPECT_DOUBLE_EQ(d->bubble()->scaleX(), 1 / 0.8) << "the same size at every desk";
        }
        // Going through the four clips also proves that no second emotion shows beside the
        // expected one.
        for (const char* clip : {"emotAngry", "emotHappy", "emotClap", "emotShame"}) {
            EXPECT_EQ(showing(d, clip), std::string(c.emotion) == clip) << clip;
        }
        EXPECT_EQ(played("chat"), c.chatSounds);
    }
}

TEST_F(PupitreViewTest, ATypingNoticeOpensOnlyAClosedBubbleAndANewLineRestartsTheClose) {
    seatSix();
    run(500);
    auto d = desk(2001);
    // The first line would close at 1000 ms. The second comes at 700 ms with 1000 ms of its own,
    // so at 1400 ms the bubble must still be open, and at 2000 ms, past 1700, it must be shut.
    d->say(std::string("first"), "NORMAL", 1000);
    run(700);
    d->say(std::string("second"), "NORMAL", 1000);
    run(700);
    EXPECT_EQ(d->txtBubble()->text(), "second") << "the second line replaced the first";
    EXPECT_TRUE(d->bubble()->visible());
    run(600);
    EXPECT_FALSE(d->bubble()->visible()) << "closed on the second line's time";
    d->say(std::string("[WRITING]"), "WRITING", 0);
    run(300);
    EXPECT_TRUE(d->bubble()->visible());
    d->say(std::string("[WRITING]"), "WRITING", 0);
    run(300);
    EXPECT_FALSE(d->bubble()->visible()) << "a notice closes an open bubble";
    // The KO emotion lasts 8 s before the avatar waits again.
    d->setEmotion("ko");
    EXPECT_EQ(d->playerView()->currentAnim(), "angry");
    // 7900 ms lies just inside the 8 s, and 200 ms more lies just beyond.
    run(7900);
    EXPECT_EQ(d->playerView()->currentAnim(), "angry");
    run(200);
    EXPECT_EQ(d->playerView()->currentAnim(), "wait");
}

// A gain counts up point by point within 500 ms: the score shown at each moment.
TEST_F(PupitreViewTest, AGainCountsUpPointByPointAndADropCountsDown) {
    toBuzzTime();
    struct Case {
        double from, to;
        std::vector<std::pair<double, const char*>> shown;  // ms after the update, text
        int scoreUps;
    };
    // The times fit a first point at once and a last one at 500 ms. From 3 to 8 the four points in
    // between are 125 ms apart: 4 at 0, 5 at 125, 6 at 250, 7 at 375 and 8 at 500 ms. From 1 to 3
    // the second point therefore waits the full 500 ms.
    const Case cases[] = {
        {0, 1, {{50, "1"}}, 1},
        {1, 3, {{50, "2"}, {450, "2"}, {550, "3"}}, 2},
        {3, 8, {{50, "4"}, {150, "5"}, {300, "6"}, {400, "7"}, {550, "8"}}, 5},
        {8, 8, {{0, "8"}}, 0},
    };
    auto d = view->myPupitreView();
    ASSERT_TRUE(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Brings the desk to the start score and lets that count finish, so its sounds fall before
        // the reset.
        d->pupitre()->score = c.from;
        d->updateScore();
        run(1000);
        rt::SoundManager::resetShared();
        d->pupitre()->score = c.to;
        d->updateScore();
        double at = 0;
        for (const auto& [ms, text] : c.shown) {
            // The times in the table count from the update, so just the difference to the previous
            // reading is run.
            run(ms - at);
            at = ms;
            EXPECT_EQ(score(d), text) << ms;
        }
        run(600);
        // One sound for each point gained: 5 for a gain from 3 to 8, none for an unchanged score.
        EXPECT_EQ(played("score_up"), c.scoreUps) << "only on the local desk";
    }
    // Another player's gain counts up silently.
    auto other = desk(2001);
    other->pupitre()->score = 3;
    other->updateScore();
    run(600);
    EXPECT_EQ(score(other), "3");
    EXPECT_EQ(played("score_up"), 0);

    // A drop from 7 to 4: 6 at once, down to 4 in 1 s, the avatar away during the effect.
    other->pupitre()->score = 7;
    other->updateScore();
    run(1000);
    rt::SoundManager::resetShared();
    // From here on the times add up: avatar hidden at 300 ms, second sound by 600, score 4 by
    // 1100, effect over and avatar back by 1400, and its angry motion ended by 2500.
    other->pupitre()->score = 4;
    other->updateScore();
    EXPECT_EQ(score(other), "6");
    EXPECT_EQ(played("banqueroute"), 1);
    EXPECT_TRUE(showing(other, "lightyear"));
    run(300);
    EXPECT_FALSE(other->playerView()->visible());
    run(300);
    EXPECT_EQ(played("electrocution"), 1);
    run(500);
    EXPECT_EQ(score(other), "4");
    run(300);
    EXPECT_FALSE(showing(other, "lightyear"));
    EXPECT_TRUE(other->playerView()->visible());
    EXPECT_EQ(other->playerView()->currentAnim(), "angry");
    run(1100);
    EXPECT_EQ(other->playerView()->currentAnim(), "wait");
}

// A score that changes again while the last change still counts: the newer score is the one
// that stays, whichever way each count runs.
TEST_F(PupitreViewTest, ANewScoreEndsTheCountStillRunning) {
    toBuzzTime();
    struct Case {
        double start, first, second;
        double gapMs;  // between the two updates
    };
    // Each gap is shorter than the count it interrupts. From 0 to 5, for example, just the first
    // point is out after 100 ms, so four steps would still be waiting when the drop to 2 arrives.
    const Case cases[] = {
        {7, 4, 6, 300},   // a count-down, then a gain
        {0, 5, 2, 100},   // a count-up, then a drop
        {2, 9, 12, 200},  // two count-ups
        {9, 3, 1, 400},   // two count-downs
    };
    auto d = desk(2001);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        d->pupitre()->score = c.start;
        d->updateScore();
        // Long enough for the longest count, so each row starts from a desk at rest.
        run(3000);
        ASSERT_EQ(score(d), std::to_string(static_cast<int>(c.start)));
        d->pupitre()->score = c.first;
        d->updateScore();
        run(c.gapMs);
        d->pupitre()->score = c.second;
        d->updateScore();
        // Steps left over from the first count would have run by now and would show as a wrong
        // final score.
        run(3000);
        EXPECT_EQ(score(d), std::to_string(static_cast<int>(c.second)));
    }
}

// Answers and the reveal reach the desks through the server's commands.
TEST_F(PupitreViewTest, AnAnswerShowsInTheBubbleAndItsPointsPlayTheirClip) {
    toBuzzTime();
    server("onBuzz", J(R"({"AMFUserId":2002,"buzzType":"strong","time":2500,"timeLeft":17000})"));
    run(100);
    auto cid = desk(2002);
    EXPECT_TRUE(cid->bubble()->visible());
    EXPECT_EQ(cid->bubble()->currentLabel(), "WRITING") << "another player types";
    // The label keeps its tags in the bubble, so an answer is shown as text and not read as
    // markup.
    server("onAnswer",
           J(R"({"AMFUserId":2002,"label":"<b>Abba</b>","success":false,"time":2500,"score":0})"));
    run(300);
    EXPECT_EQ(cid->bubble()->currentLabel(), "WRONG");
    EXPECT_EQ(cid->txtBubble()->text(), "<b>Abba</b>");
    // "[CORRECT]" hides what the other player answered: the bubble shows its icon and the avatar
    // is happy.
    server("onAnswer",
           J(R"({"AMFUserId":2001,"label":"[CORRECT]","success":true,"time":1500,"score":3})"));
    run(300);
    auto ann = desk(2001);
    EXPECT_EQ(ann->bubble()->currentLabel(), "CORRECT");
    EXPECT_TRUE(showing(ann, "bubble_default.icon"));
    EXPECT_EQ(ann->playerView()->currentAnim(), "happy");

    // A points entry of 3 without a label: "PLUS3", then the score 1.6 s later.
    ann->pupitre()->score = 3;
    ann->pupitre()->pointsAdded.dispatch(PointsEvent{3, 0, std::nullopt});
    run(100);
    EXPECT_TRUE(showing(ann, "pointsAnim"));
    EXPECT_EQ(frame(ann, "pointsAnim"), "PLUS3");
    run(200);
    EXPECT_FALSE(ann->bubble()->visible()) << "the points clip closes the bubble";
    run(1400);
    EXPECT_FALSE(showing(ann, "pointsAnim"));
    // The count starts at 1.6 s and needs up to 500 ms more, so it ends by 2.1 s; the reading is
    // taken at 2.3 s.
    run(600);
    EXPECT_EQ(score(ann), "3");

    struct Clip {
        double value;
        const char* label;
        const char* frame;  // "" for no clip
        bool caption;
    };
    // A label picks the frame and brings a caption. Without one the value picks it: -2 gives
    // "MOINS2" and 1 gives "PLUS1", while 4 has no frame of its own and shows no clip.
    const Clip clips[] = {{0, "FLASH", "FLASH", true},
                          {0, "FAST", "FAST", true},
                          {-2, nullptr, "MOINS2", false},
                          {4, nullptr, "", false},
                          {1, nullptr, "PLUS1", false}};
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.frame);
        ann->showPoints(c.value, c.label ? std::optional<std::string>(c.label) : std::nullopt);
        run(100);
        EXPECT_EQ(showing(ann, "pointsAnim"), *c.frame != 0);
        if (*c.frame) {
            EXPECT_EQ(frame(ann, "pointsAnim"), c.frame);
            EXPECT_EQ(showing(ann, "pointsAnim.txtCombo"), c.caption);
        }
        // Lets the clip end, so that a row expecting none doesn't find the one before it.
        run(2000);
    }
}

// The duel: each finalist's energy drains on its bar; a fall to 0 knocks out once.
TEST_F(PupitreViewTest, DuelHitsDrainTheBarsAndAFallToZeroKnocksOutOnce) {
    seatSix();
    run(500);
    auto left = desk(2001), right = desk(2002);
    auto bars = FightBar::create();
    view->findChild<rt::DisplayObjectContainer>("container_fightbars")->addChild(bars);
    // Just one side gets a finalist, so the other bar can be checked at its untouched full value.
    bars->assignPupitres(left, nullptr);
    bars->show();
    left->pupitre()->score = FightBar::MAX_ENERGY;
    EXPECT_EQ(bars->bar(2)->findChild<rt::TextField>("txtScore")->text(), "100")
        << "a side without finalist keeps its full bar";
    EXPECT_FALSE(left->findChild<rt::DisplayObject>("txtScore")->visible());
    // As a finalist on the left, the desk speaks through the clip named "bubble_right".
    EXPECT_EQ(left->bubble()->name(), "bubble_right");
    int knockOuts = 0;
    // The comparison counts a knock-out only when the event names this very desk view.
    left->playerKO.add([&](PupitreView* v) { knockOuts += v == left.get(); });
    auto mask = bars->bar(1)->findChild<rt::DisplayObject>("the_mask");
    auto text = bars->bar(1)->findChild<rt::TextField>("txtScore");

    struct Hit {
        double score;
        const char* label;
        double damage;
        double wait;  // ms before the bar moves
        const char* shown;
        bool punch, electro;
    };
    // Energy carries over from row to row, so damage is the difference to the row above: 100 to 80
    // is 20, and 69 to 80 is a gain, written as -11. "PUNCH" plays the punch, "SLOW" and "WRONG"
    // the electric clip, and a row with damage 0 plays neither.
    const Hit hits[] = {
        {80, "PUNCH", 20, 1000, "80", true, false},  {75, "PUNCH", 5, 500, "75", true, false},
        {69, "SLOW", 6, 1000, "69", false, true},    {69, "PUNCH", 0, 0, "69", false, false},
        {80, "WRONG", -11, 1000, "80", false, true}, {10, "PUNCH", 70, 1000, "10", true, false},
        {-15, "PUNCH", 10, 1000, "0", true, false},  {-30, "PUNCH", 0, 0, "0", false, false},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.score);
        rt::SoundManager::resetShared();
        double before = DynProps::get(left->pupitre(), "energy").toNumber();
        left->pupitre()->score = h.score;
        // Energy stops at 0. A score of -15 after 10 is therefore a damage of 10, and -30 after it
        // changes nothing.
        double after = h.score > 0 ? h.score : 0;
        EXPECT_EQ(before - after, h.damage);
        left->updateScore(false, h.label);
        EXPECT_EQ(showing(left, "animPunch"), h.punch);
        EXPECT_EQ(showing(left, "animElectro"), h.electro);
        if (h.wait > 0) {
            // The bar is read 50 ms before and 50 ms after its expected start: first still at the
            // old energy and silent, then with its sound played once.
            run(h.wait - 50);
            EXPECT_EQ(played("score_down"), 0);
            EXPECT_DOUBLE_EQ(mask->scaleY(), (before) / 100);
            run(100);
            EXPECT_EQ(played("score_down"), 1);
        }
        run(700);
        // The mask's height is the energy as a fraction of 100, so 75 gives 0.75.
        EXPECT_DOUBLE_EQ(mask->scaleY(), after / 100);
        EXPECT_EQ(text->text(), h.shown);
        EXPECT_EQ(score(left), "") << "the bars show the energy";
        // Lets the clips and the avatar's reaction end before the next hit.
        run(2500);
    }
    // The row with -15 reaches 0 and knocks out; the row with -30 finds the energy at 0 already
    // and must not do so again.
    EXPECT_EQ(knockOuts, 1);
    // The right desk was never given to the bars, so its update reports no damage.
    EXPECT_EQ(bars->update(*right->pupitre()), 0) << "not a finalist";
    // The desk view takes its bars with it.
    left->dispose();
    // Disposing the desk also removes the energy property that the bars read from its model.
    EXPECT_FALSE(DynProps::get(left->pupitre(), "energy").isNumber());
}

// Six desks at the answer, at the reveal with its points, and two in the duel, in English and
// French: written for a person to look at.
TEST_F(PupitreViewTest, TheDesksAtAnswerRevealAndDuel) {
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        if (std::string(language) == "fr") {
            // lang is set between TearDown and SetUp, so the new world is built in the second
            // language.
            TearDown();
            lang = language;
            SetUp();
        }
        toBuzzTime();
        server("onBuzz",
               J(R"({"AMFUserId":2004,"buzzType":"strong","time":2500,"timeLeft":17000})"));
        desk(2003)->say(std::string("Trop facile [happy]"), "NORMAL", 0);
        desk(2005)->say(std::string("[angry]"), "NORMAL", 0);
        run(300);
        shot(std::string("desks-answer-") + language);
        server("onAnswer",
               J(R"({"AMFUserId":2004,"label":"Queen","success":true,"time":2500,"score":3})"));
        server("onAnswer",
               J(R"({"AMFUserId":2002,"label":"Abba","success":false,"time":2900,"score":-1})"));
        run(300);
        server("reveal", J(R"({"correctAnswer":"Queen","correctAnswerId":0})"));
        desk(2004)->showPoints(3);
        desk(2002)->showPoints(-1);
        run(700);
        EXPECT_TRUE(desk(2004)->playerView()->visible());
        shot(std::string("desks-reveal-") + language);
        EXPECT_TRUE(showing(desk(2004), "pointsAnim"));

        // The duel needs a game of two, so the one with six desks is thrown away and a new world
        // is set up in the same language.
        TearDown();
        SetUp();
        server("initGame", J(R"({"gameId":6,"players":[
            {"AMFUserId":1234,"pseudo":"1234Bob","level":7,"country":"FR"},
            {"AMFUserId":2001,"pseudo":"2001Ann","level":4,"country":"GB"}]})"));
        run(200);
        server("startGame");
        server("startRound", rt::Value(3));
        run(1500);
        auto bars = FightBar::create();
        view->findChild<rt::DisplayObjectContainer>("container_fightbars")->addChild(bars);
        bars->assignPupitres(view->myPupitreView(), desk(2001));
        bars->show();
        desk(2001)->pupitre()->score = 35;
        desk(2001)->updateScore(false, "PUNCH");
        desk(2001)->say(std::string("Ouch!"), "NORMAL", 0);
        // The picture is taken while the punch is under way; the bar's text is read later, 1700 ms
        // after the hit.
        run(800);
        shot(std::string("desks-duel-") + language);
        run(900);
        EXPECT_EQ(bars->bar(2)->findChild<rt::TextField>("txtScore")->text(), "35");
        // The knock-out: its stars circle above the head, and the winner's tears of joy flow.
        desk(2001)->pupitre()->score = 0;
        desk(2001)->updateScore(false, "PUNCH");
        view->myPupitreView()->playerView()->cry();
        run(1500);
        shot(std::string("desks-ko-") + language);
        // Makes sure that the picture just taken had knock-out stars in it.
        EXPECT_FALSE(desk(2001)->playerView()->ko()->emitter()->particles().empty());
    }
}

// A desk disposed in the middle of its count-up, points clip, punch, emotion and bubble leaves
// nothing scheduled and no tween running.
TEST_F(PupitreViewTest, ADisposedDeskLeavesNothingScheduled) {
    toBuzzTime();
    // Lets the effects of the start run out, so that the two counts taken next hold nothing that
    // would end by itself during the test.
    run(5000);
    std::size_t timers = Updater::timer().numEvents();
    std::size_t tweens = rt::Tweener::engine().count();
    auto bars = FightBar::create();
    auto d = desk(2001);
    d->pupitre()->score = 9;
    d->updateScore();
    d->pupitre()->pointsAdded.dispatch(PointsEvent{2, 300, std::nullopt});
    d->showPoints(3);
    d->say(std::string("[clap] hey"), "NORMAL", 4000);
    // The drop arrives while the gain to 9 still counts, so dispose() finds both directions, not
    // just one tidy count.
    d->pupitre()->score = 2;
    d->updateScore();
    bars->assignPupitres(d, nullptr);
    d->pupitre()->score = 50;
    d->updateScore(false, "PUNCH");
    // Short on purpose: nearly everything started above is still pending when the desk goes.
    run(50);
    // Without these two checks the test could pass because nothing had been started at all.
    ASSERT_GT(Updater::timer().numEvents(), timers);
    ASSERT_GT(rt::Tweener::engine().count(), tweens);
    d->dispose();
    EXPECT_EQ(Updater::timer().numEvents(), timers);
    EXPECT_EQ(rt::Tweener::engine().count(), tweens);
    // Time goes on after the disposal, so a callback that had stayed behind would run against the
    // disposed desk here.
    run(10000);
}

// After a qualification in round 1: with the local player out, every desk leaves 3 s later,
// the qualified ones fading in place and the eliminated ones sinking; with the local player
// through, the qualified desks stay with their light on.
TEST_F(PupitreViewTest, AfterAQualificationTheDesksStayFadeOrSink) {
    toBuzzTime();
    struct Case {
        Pupitre::State mine;
        Pupitre::State other;
        bool stays;
        double sinks;
        bool light;
    };
    // Only the first row keeps the desk, since both players are through. Whether it sinks and
    // keeps its light depends on the other player's own state: 50 pixels and dark when
    // disqualified, no sinking and lit when qualified.
    const Case cases[] = {
        {Pupitre::STATE_QUALIFIED, Pupitre::STATE_QUALIFIED, true, 0, true},
        {Pupitre::STATE_DISQUALIFIED, Pupitre::STATE_QUALIFIED, false, 0, true},
        {Pupitre::STATE_QUALIFIED, Pupitre::STATE_DISQUALIFIED, false, 50, false},
        {Pupitre::STATE_DISQUALIFIED, Pupitre::STATE_DISQUALIFIED, false, 50, false},
    };
    auto mine = view->myPupitreView();
    auto other = desk(2001);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Pupitre::stateName(c.mine)) + " " +
                     std::string(Pupitre::stateName(c.other)));
        // Back to active first: the previous row may have left the desks faded out or sunk, and y
        // is measured from the restored place.
        mine->pupitre()->setState(Pupitre::STATE_ACTIVE);
        other->pupitre()->setState(Pupitre::STATE_ACTIVE);
        double y = other->y();
        mine->pupitre()->setState(c.mine);
        other->pupitre()->setState(c.other);
        EXPECT_EQ(other->playerView()->currentAnim(),
                  c.other == Pupitre::STATE_QUALIFIED ? "happy" : "wait");
        // 2900 ms is just short of the 3 s, so nothing may have changed; 1200 ms more covers the
        // start and the fade itself.
        run(2900);
        EXPECT_TRUE(other->visible());
        EXPECT_EQ(other->alpha(), 1) << "the desks leave 3 s later";
        run(1200);
        EXPECT_EQ(other->visible(), c.stays);
        EXPECT_DOUBLE_EQ(other->y() - y, c.sinks);
        EXPECT_EQ(showing(other, "light"), c.light);
        EXPECT_EQ(other->playerView()->currentAnim(), "wait");
    }
}

// Players arriving: the local player's desk fades in with its sound while the players already
// there show at once; a desk still in view (its player left in the waiting room) takes the
// newcomer at once and silently; pseudos show as typed.
TEST_F(PupitreViewTest, ArrivalsFadeInOnceAndPseudosShowAsTyped) {
    seatSix();
    // Six players are seated but one sound is played, that of the local player's arrival.
    EXPECT_EQ(played("new_player"), 1);
    auto cid = desk(2002);
    EXPECT_EQ(cid->findChild<rt::TextField>("txtPseudo")->text(), "<b>Cid</b>");
    run(2000);
    // The freed desk stays in view, which is the case where a newcomer takes it over without fade
    // or sound.
    server("removePlayer", J(R"({"AMFUserId":2005})"));
    run(200);
    rt::SoundManager::resetShared();
    // The pseudo arrives with the user id in front of it; the desk shows the part after 2006, tags
    // included.
    server("addPlayer", J(R"({"AMFUserId":2006,"pseudo":"2006<i>Gus</i>","level":3})"));
    run(200);
    auto gus = desk(2006);
    ASSERT_TRUE(gus);
    EXPECT_EQ(played("new_player"), 0);
    EXPECT_EQ(gus->alpha(), 1);
    EXPECT_EQ(gus->findChild<rt::TextField>("txtPseudo")->text(), "<i>Gus</i>");
}

// The master icon shows on the desk the master status names, with a level above 0.
TEST_F(PupitreViewTest, TheMasterIconFollowsTheMasterStatus) {
    seatSix();
    struct Case {
        std::int32_t userId, level;
        int shownOn;  // 0: no desk
    };
    // The third row repeats player 2004 with level 0, so the icon has to leave a desk that keeps
    // its player.
    for (const Case& c : {Case{2003, 1, 2003}, Case{2004, 2, 2004}, Case{2004, 0, 0},
                          Case{ME, 3, ME}, Case{0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.userId) + " " + std::to_string(c.level));
        game->onMasterStatus.dispatch(c.userId, c.level);
        // Looks at each desk, so an icon left behind on the previous master would be noticed.
        for (const auto& d : view->pupitres()) {
            EXPECT_EQ(showing(d, "clipMaster"), d->pupitre()->player()->AMFUserId == c.shownOn)
                << d->pupitre()->player()->AMFUserId;
        }
    }
    // The host board greets the local player as master with a popup.
    PopupManager::reset();
}

// Score achievements are the local player's, "BUZZER_8" in round 1 and "BUZZER_10" in round 2,
// at the level the score reaches.
TEST_F(PupitreViewTest, ScoreAchievementsGoToTheLocalPlayerInTheirRound) {
    toBuzzTime();
    struct Case {
        int round;
        int userId;
        double score;
        std::vector<std::string> unlocks;
    };
    // Levels 1, 2 and 3 come at 9, 12 and 15 points in round 1, and one point earlier, at 8, 11
    // and 14, in round 2. The rows with 8 and 7 stand just below the first level, and those for
    // 2001 show that another player's score unlocks nothing.
    const Case cases[] = {
        {1, ME, 8, {}},
        {1, ME, 9, {"unlock BUZZER_8 1"}},
        {1, ME, 12, {"unlock BUZZER_8 2"}},
        {1, ME, 15, {"unlock BUZZER_8 3"}},
        {1, 2001, 15, {}},
        {2, ME, 7, {}},
        {2, ME, 8, {"unlock BUZZER_10 1"}},
        {2, ME, 11, {"unlock BUZZER_10 2"}},
        {2, ME, 14, {"unlock BUZZER_10 3"}},
        {2, 2001, 14, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.round) + " " + std::to_string(c.userId) + " " +
                     std::to_string(c.score));
        // The rows are sorted by round, so the game moves on once, at the first row of round 2.
        if (game->round() != c.round) {
            server("startRound", rt::Value(c.round));
            run(1000);
            ASSERT_EQ(game->round(), c.round);
        }
        auto d = desk(c.userId);
        ASSERT_TRUE(d);
        events.clear();
        d->pupitre()->score = c.score;
        d->updateScore();
        std::vector<std::string> unlocks;
        for (const std::string& e : events) {
            if (e.rfind("unlock ", 0) == 0) {
                unlocks.push_back(e);
            }
        }
        // Checked before time runs on: the unlock comes with the update and doesn't wait for the
        // display to count up.
        EXPECT_EQ(unlocks, c.unlocks);
        run(600);
    }
}

// The add-buddy button: offered on other players' desks, at rest for one already invited; its
// question names the player as plain text.
TEST_F(PupitreViewTest, TheAddBuddyButtonAsksOnlyForAPlayerNotYetInvited) {
    PopupManager::reset();
    auto layer = rt::Sprite::create();
    host->stage().addChild(layer);
    PopupManager::setLayer(layer);
    seatSix();
    run(500);
    // Marked after seating and before the roll-over, whose effect on the button is read below.
    SFSBuddy::getBuddy(2003).invited = true;
    struct Case {
        int userId;
        bool shown;
        int frame;
        bool asks;
    };
    // The local desk offers no button, 2003 shows it at its second frame and without a question,
    // and 2002 is the one that asks. That row comes last, so its popup can't disturb the others.
    for (const Case& c :
         {Case{ME, false, 1, false}, Case{2003, true, 2, false}, Case{2002, true, 1, true}}) {
        SCOPED_TRACE(c.userId);
        auto d = desk(c.userId);
        auto buddy = d->findChild<rt::MovieClip>("clipBuddy");
        auto button =
            std::dynamic_pointer_cast<rt::MovieClip>(d->findPath("clipBuddy.btnAddBuddy"));
        rt::MouseEvent over(rt::MouseEvent::ROLL_OVER, false);
        buddy->dispatchEvent(over);
        EXPECT_EQ(button->visible(), c.shown);
        EXPECT_EQ(button->currentFrame(), c.frame);
        click(button);
        run(500);
        EXPECT_EQ(PopupManager::isOpened("popup_add_buddy"), c.asks);
        if (c.asks) {
            // The question was opened last, so it's the last container in the list.
            auto popup = std::dynamic_pointer_cast<PopupYesNo>(
                PopupManager::openContainers().back()->popup()->iPopup);
            ASSERT_TRUE(popup);
            // Finding the tags in the visible text proves that they were taken as characters and
            // not as formatting.
            EXPECT_NE(popup->txtMessage()->text().find("<b>Cid</b>"), std::string::npos)
                << popup->txtMessage()->htmlText();
        }
    }
    PopupManager::reset();
}

// In debug mode a click on a seated desk acts by the first modifier held, Ctrl before Shift
// before Alt; outside debug mode, and on a desk its player left, the same clicks do nothing.
TEST_F(PupitreViewTest, DebugClicksActByTheFirstModifierHeldOnlyInDebugOnASeatedDesk) {
    seatSix();
    run(2000);
    // Fetched while the player still sits there; once he's removed, his id no longer leads to this
    // desk.
    auto empty = desk(2005);
    server("removePlayer", J(R"({"AMFUserId":2005})"));
    run(200);
    ASSERT_TRUE(empty->visible()) << "a desk left in the waiting room stays in view";
    takeSent();
    events.clear();
    struct Case {
        const char* what;
        bool debug;
        bool seated;
        // The flags stand for Shift, Ctrl and Alt in this order, as the rows show: {true, false,
        // true} is Shift with Alt and without Ctrl.
        rt::Modifiers held;
        std::vector<std::string> sent;
        bool forced;      // MasterBoard.forceLevelMax afterwards
        bool heard;       // the master status (local player, 0) went out
        int disconnects;  // closes of the game-server connection so far
    };
    // The rows share their state. The first Shift click turns forceLevelMax on and the second
    // turns it off again, and the disconnect count is a running total that rises with the Alt row
    // alone.
    const Case cases[] = {
        {"not in debug", false, true, {true, true, true}, {}, false, false, 0},
        {"empty desk", true, false, {true, true, true}, {}, false, false, 0},
        {"no modifier", true, true, {false, false, false}, {}, false, false, 0},
        {"ctrl first", true, true, {true, true, true}, {"getCorrectAnswer"}, false, false, 0},
        {"shift before alt", true, true, {true, false, true}, {}, true, true, 0},
        {"shift again", true, true, {true, false, false}, {}, false, true, 0},
        {"alt", true, true, {false, false, true}, {}, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Config::setDEBUG(c.debug);
        auto target = c.seated ? desk(2003) : empty;
        rt::Stage& stage = host->stage();
        // The pseudo of a seated desk, the empty desk's background: both are the desk's own.
        auto spot = c.seated ? target->findChild<rt::DisplayObject>("txtPseudo")
                             : target->findChild<rt::DisplayObject>("bg");
        // The centre of the clip's bounds in stage coordinates, as the pointer calls below expect.
        rt::Rect r = spot->getBounds(&stage);
        double x = r.x + r.width / 2, y = r.y + r.height / 2;
        bool reaches = false;
        // Climbs from the object under the pointer to the stage. The rows that expect nothing
        // would pass even if the click had missed the desk, so the hit is proved first.
        for (auto* o = rt::PointerInput::targetAt(stage, x, y).get(); o; o = o->parent()) {
            reaches = reaches || o == target.get();
        }
        ASSERT_TRUE(reaches) << "the pointer reaches the desk";
        // The keys are held during the whole click and released after it, so they can't leak into
        // the next row.
        stage.setModifiers(c.held);
        stage.pointerMove(x, y);
        stage.pointerDown(x, y);
        stage.pointerUp(x, y);
        stage.setModifiers({});
        run(100);
        EXPECT_EQ(sentCommands(), c.sent);
        EXPECT_EQ(MasterBoard::forceLevelMax, c.forced);
        bool heard = std::find(events.begin(), events.end(),
                               "master " + std::to_string(ME) + " 0") != events.end();
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(conn.disconnects, c.disconnects);
        // The master event of a Shift row would otherwise be found again in the row after it.
        events.clear();
    }
    EXPECT_FALSE(conn.loggedIn()) << "the loss of the connection ran its handling";
    EXPECT_FALSE(PopupManager::isOpened("popup_add_buddy"));
    // A static flag that outlives the test, so it's put back for the tests that follow.
    MasterBoard::forceLevelMax = false;
}

}  // namespace
}  // namespace velto
