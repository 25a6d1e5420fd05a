#include "view/game/Jingle.h"

#include <gtest/gtest.h>

#include "avatar3D/AvatarRenderer.h"
#include "platform/text/TextField.h"
#include "support/GoldenImage.h"
#include "support/ReadyAvatar.h"
#include "view/game/GameScreenWorld.h"
#include "view/game/JingleM1.h"
#include "view/game/JingleM2.h"
#include "view/game/JingleM3.h"

namespace velto::test {
namespace {

class JingleTest : public GameScreenWorld {
  protected:
    // Goes straight to the wanted round, without playing the earlier ones. The 50 ms at the end
    // count towards the jingle's running time, so the timings in the tests start from 50 and not
    // from zero.
    void toRound(int round) {
        seatSix();
        server("startGame");
        server("startRound", rt::Value(round));
        run(50);
    }
    std::string text(const std::string& path) const {
        auto tf = std::dynamic_pointer_cast<rt::TextField>(view->jingleView()->findPath(path));
        return tf ? tf->text() : "<none>";
    }
};

// Each round opens with its own jingle, in the jingles' layer, and plays once through: 75
// frames at the nominal 30 frames a second last 2.5 s.
TEST_F(JingleTest, EachRoundPlaysItsJingleOnceThrough) {
    struct Case {
        int round;
        const char* symbol;
    };
    for (Case c : {Case{1, "mcJingleM1"}, Case{2, "mcJingleM2"}, Case{3, "mcJingleM3"}}) {
        SCOPED_TRACE(c.round);
        TearDown();
        SetUp();
        toRound(c.round);
        auto jingle = view->jingleView();
        ASSERT_TRUE(jingle);
        EXPECT_EQ(jingle->symbolName(), c.symbol);
        EXPECT_TRUE(jingle->visible());
        EXPECT_FALSE(jingle->mouseEnabled() || jingle->mouseChildren())
            << "the screen under the jingle takes pointer input";
        EXPECT_EQ(jingle->x(), -512);
        EXPECT_EQ(jingle->y(), -300);
        EXPECT_EQ(jingle->parent(), view->findPath("container_jingles").get())
            << "no header in this world: the duel's jingle stays in the jingles' layer";
        int completes = 0;
        // Added after the jingle has started, which is early enough: it has run for 50 ms of its
        // 2500.
        jingle->onComplete.add([&] { ++completes; });
        run(1000);
        shot("jingle" + std::to_string(c.round));
        EXPECT_TRUE(matchesGolden(host->surface(), "gameJingle" + std::to_string(c.round)));
        // 50 + 1000 + 1400 = 2450 ms, about frame 73 of 75, so the end must not have been
        // announced yet. The 100 ms that follow carry it to 2550 ms, just past the end.
        run(1400);
        EXPECT_EQ(completes, 0);
        EXPECT_GT(jingle->currentFrame(), 60);
        run(100);
        EXPECT_EQ(completes, 1);
        // The test's own pointer keeps the finished jingle readable. It must have disposed of
        // itself and left its layer empty for the next round.
        EXPECT_TRUE(jingle->isDisposed());
        EXPECT_EQ(jingle->parent(), nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<rt::DisplayObjectContainer>(
                      view->findPath("container_jingles"))
                      ->numChildren(),
                  0);
    }
}

TEST_F(JingleTest, TheDuelPresentsBothFinalistsAndAMissingOneAsEmpty) {
    toRound(3);
    EXPECT_EQ(text("bar1.txtPseudo"), "Bob");
    EXPECT_EQ(text("bar2.txtPseudo"), "Ann");
    EXPECT_EQ(text("stat1_1.__label"), "14 games won");

    // Built by hand because the second finalist has to be missing. It isn't the view's own jingle,
    // so text() can't read it and a local lookup is used instead.
    auto alone = JingleM3::create(game->pupitres()[0]->player(), nullptr);
    view->addChild(alone);
    alone->start();
    auto field = [&](const std::string& path) {
        return std::dynamic_pointer_cast<rt::TextField>(alone->findPath(path))->text();
    };
    EXPECT_EQ(field("bar2.txtPseudo"), "");
    // A missing finalist gets an empty name, but his figures are still written out, as zero.
    EXPECT_EQ(field("stat2_1.__label"), "0 games won");
    EXPECT_EQ(field("stat2_2.__label"), "0 knock-outs");
    // It hasn't played to its end, where a jingle disposes of itself, so the test has to do it.
    alone->dispose();
}

// Holds every rendering asked for until the test completes it.
struct HeldRenderer : IAvatarRenderer {
    // What is needed to finish a rendering later: the request to inspect, the avatar already
    // handed out and the listener to call.
    struct Job {
        Request request;
        std::shared_ptr<Avatar2D> avatar;
        Listener complete;
    };
    // Jobs are only ever added, never removed, so an index stays valid for the whole test and the
    // size tells how many renderings were asked for in total.
    std::vector<Job> jobs;
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener) override {
        auto avatar = test::readyAvatar(request.preset, {"warm"});
        jobs.push_back({request, avatar, std::move(complete)});
        return avatar;
    }
    void reset(bool) override {}
    // The avatar is captured before the listener hears of it, so the jingle receives one that is
    // ready to show. An index not asked for yet makes at() throw.
    void complete(std::size_t index) {
        test::captureAll(jobs.at(index).avatar);
        jobs.at(index).complete(jobs.at(index).avatar);
    }
};

// The duel's jingle renders the first finalist's avatar, then the second's once the first is
// there, each turned towards the other and lifted by its sex; what completes after the jingle
// has gone is dropped.
TEST_F(JingleTest, TheDuelRendersTheFinalistsOneAfterTheOther) {
    auto renderer = std::make_shared<HeldRenderer>();
    // Must come before the jingles start, since that is when the first rendering is requested.
    AvatarRenderer::install(renderer);
    auto finalist = [](const char* pseudo, const char* sex) {
        auto p = Player::create();
        p->_pseudo = pseudo;
        p->setGender(std::string(sex));
        return p;
    };
    auto holder = [](const std::shared_ptr<JingleM3>& j, int index) {
        return j->findChild<rt::DisplayObjectContainer>("av" + std::to_string(index) +
                                                        ".container_avatar");
    };
    auto jingle = JingleM3::create(finalist("1Zoe", "F"), finalist("2Max", "M"));
    view->addChild(jingle);
    jingle->start();
    ASSERT_EQ(renderer->jobs.size(), 1u) << "the second waits for the first";
    // The first finalist turns by -5 and the second by 5. The offset goes with the sex: -150 for
    // the woman here, -120 for the man further down, and likewise -60 and -30 for the height of
    // the avatar.
    EXPECT_EQ(renderer->jobs[0].request.rotation, -5);
    EXPECT_EQ(renderer->jobs[0].request.zOffset, -150);
    EXPECT_EQ(renderer->jobs[0].request.preset, "jingleM3");
    // Completing the first job is what makes the jingle ask for the second, so the list grows to
    // two during this call.
    renderer->complete(0);
    auto first = jingle->avatar(1);
    EXPECT_EQ(first->parent(), holder(jingle, 1).get());
    EXPECT_EQ(first->y(), -60);
    ASSERT_TRUE(first->currentAnimation());
    EXPECT_EQ(first->currentAnimation()->name2d(), "warm");
    ASSERT_EQ(renderer->jobs.size(), 2u);
    EXPECT_EQ(renderer->jobs[1].request.rotation, 5);
    EXPECT_EQ(renderer->jobs[1].request.zOffset, -120);
    renderer->complete(1);
    EXPECT_EQ(jingle->avatar(2)->parent(), holder(jingle, 2).get());
    EXPECT_EQ(jingle->avatar(2)->y(), -30);
    jingle->dispose();
    // The local pointer outlives the jingle's own, which shows that disposing releases the avatar
    // itself and doesn't merely forget it.
    EXPECT_TRUE(first->released());
    EXPECT_FALSE(jingle->avatar(1));

    auto late = JingleM3::create(finalist("1Zoe", "F"), nullptr);
    late->start();
    late->dispose();
    // Index 2 is this jingle's request, after the two of the duel above. It completes once the
    // jingle is gone, so nothing may be placed in the holder and no further rendering may be asked
    // for.
    renderer->complete(2);
    EXPECT_EQ(holder(late, 1)->numChildren(), 0);
    EXPECT_EQ(renderer->jobs.size(), 3u);

    auto nobody = JingleM3::create(nullptr, finalist("2Max", "M"));
    nobody->start();
    EXPECT_EQ(renderer->jobs.size(), 3u) << "without a first finalist no avatar is rendered";
    nobody->dispose();
    // The renderer is shared by the whole program; without this the next test would get the one
    // installed here.
    AvatarRenderer::reset();
}

TEST_F(JingleTest, AJingleStoppedEarlyNeverAnnouncesItsEnd) {
    toRound(1);
    auto jingle = view->jingleView();
    int completes = 0;
    jingle->onComplete.add([&] { ++completes; });
    run(1000);
    // Disposing of the view at about 1050 ms stops the jingle midway. The 3000 ms after it go well
    // past the 2500 ms at which it would have ended.
    view->dispose();
    run(3000);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(jingle->isDisposed());
    EXPECT_FALSE(jingle->visible());
}

// From the qualification into the duel: the round change lets the disqualified desks go and
// the duel's jingle presents the two who are left.
TEST_F(JingleTest, TheDuelKeepsOnlyTheQualifiedDesks) {
    toRound(2);
    // Lets the jingle of round 2 finish, so that the one read later can only be the duel's.
    run(3000);
    server("setQualifiedList", J(R"({"1234":true,"2001":true})"));
    run(500);
    shot("qualification");
    EXPECT_EQ(view->pupitres().size(), 6u) << "the views stay until the next round";
    server("startRound", rt::Value(3));
    run(50);
    // An ASSERT, because both desks are indexed next. The lists also have to agree: Bob and Ann
    // come in the same order on the desks and in the jingle.
    ASSERT_EQ(view->pupitres().size(), 2u);
    EXPECT_EQ(view->pupitres()[0]->pupitre()->player()->pseudo(), "Bob");
    EXPECT_EQ(view->pupitres()[1]->pupitre()->player()->pseudo(), "Ann");
    EXPECT_EQ(text("bar1.txtPseudo"), "Bob");
    EXPECT_EQ(text("bar2.txtPseudo"), "Ann");
    // 1250 ms into the duel is about the middle of its jingle; 2500 ms more is past its end, so
    // the last shot shows the desks without it.
    run(1200);
    shot("duel-jingle");
    run(2500);
    shot("duel");
}

// On a screen scaled down the jingle keeps its design size, so its centring grows with it.
TEST_F(JingleTest, TheCentringFollowsTheJinglesOwnScale) {
    struct Case {
        double globalScale, x, y;
    };
    for (Case c : {Case{1, -512, -300}, Case{0.5, -1024, -600}, Case{2, -512, -300}}) {
        SCOPED_TRACE(c.globalScale);
        // Below 1 the offset is divided by the scale: -512 / 0.5 = -1024 and -300 / 0.5 = -600.
        // Above 1 it stays as it is at 1, so a scale of 2 still gives -512 and -300.
        rt::Point p = Jingle::centredPosition(c.globalScale);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
    }
}

}  // namespace
}  // namespace velto::test
