/*
 * Checks how a desk's avatar view asks for renders, swaps them, moves them and attaches its tears
 * and knock-out stars. A fake renderer keeps each request in a list, and a test delivers it by
 * index when it wants, which makes late and unwanted renders easy to stage. Setting a player asks
 * for a placeholder; its delivery leads to the request for the full render, and delivery of that
 * one counts as loaded. The moods and effects are then tried before and after that point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "avatar3D/AvatarRenderer.h"
#include "support/ReadyAvatar.h"
#include "view/game/GameScreenWorld.h"
#include "view/game/KOParticles.h"
#include "view/game/PlayerView.h"
#include "view/game/TearsParticles.h"

namespace velto {
namespace {

using test::J;

// Holds every rendering asked for until the test delivers it.
struct HeldRenderer : IAvatarRenderer {
    struct Job {
        Request request;
        std::shared_ptr<Avatar2D> avatar;
        Listener complete, progress;
    };
    // In order of request. A test addresses a job by its index, so delivered jobs stay in the list
    // and later indexes don't shift.
    std::vector<Job> jobs;
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener progress) override {
        // The avatar offers these two animations and no others, so a mood that wants another one
        // can be tried.
        auto avatar = test::readyAvatar(request.preset, {"wait", "emotion_angry"});
        jobs.push_back({request, avatar, std::move(complete), std::move(progress)});
        return avatar;
    }
    void reset(bool) override {}
    // What a finished rendering sends, whether or not the view still wants it.
    void finish(std::size_t index) {
        Job& job = jobs.at(index);
        test::captureAll(job.avatar);
        if (job.progress) {
            job.progress(job.avatar);
        }
        if (job.complete) {
            job.complete(job.avatar);
        }
    }
};

class PlayerViewTest : public test::GameScreenWorld {
  protected:
    void SetUp() override {
        test::GameScreenWorld::SetUp();
        renderer = std::make_shared<HeldRenderer>();
        AvatarRenderer::install(renderer);
        seatSix();
        avatarView = PlayerView::create();
        avatarView->onAvatarLoaded.add([this] { ++loaded; });
        // Seating six players asks for renders of the desks' own avatars. Without this clearing,
        // index 0 wouldn't be the first request of the view under test.
        renderer->jobs.clear();
    }
    void TearDown() override {
        // The view goes before the renderer it made its requests to.
        avatarView.reset();
        AvatarRenderer::reset();
        test::GameScreenWorld::TearDown();
    }
    PlayerPtr seated(int userId) { return game->getPupitre(userId)->player(); }
    // The renders in the holder, beside the tears and KO effects.
    std::size_t held() const {
        std::size_t n = 0;
        const auto& holder = avatarView->containerAvatar();
        for (int i = 0; i < holder->numChildren(); ++i) {
            // The cast gives null for effects, so the comparison adds 1 for a render and 0 for
            // anything else.
            n += std::dynamic_pointer_cast<Avatar2D>(holder->getChildAt(i)) != nullptr;
        }
        return n;
    }

    std::shared_ptr<HeldRenderer> renderer;
    std::shared_ptr<PlayerView> avatarView;
    int loaded = 0;
};

TEST_F(PlayerViewTest, APlaceholderFirstThenTheFullRenderTakesItsPlace) {
    avatarView->setPlayer(seated(2001), -20, -120);
    ASSERT_EQ(renderer->jobs.size(), 1u);
    EXPECT_EQ(renderer->jobs[0].request.preset, "pupitre_dummy");
    EXPECT_TRUE(renderer->jobs[0].request.highPriority);
    EXPECT_EQ(renderer->jobs[0].request.rotation, -20);
    // Delivering the placeholder is what triggers the second request, so jobs[1] doesn't exist
    // before this line.
    renderer->finish(0);
    EXPECT_EQ(held(), 1u) << "the placeholder shows";
    ASSERT_EQ(renderer->jobs.size(), 2u);
    EXPECT_EQ(renderer->jobs[1].request.preset, "pupitre");
    EXPECT_FALSE(renderer->jobs[1].request.highPriority);
    renderer->finish(1);
    EXPECT_EQ(held(), 1u) << "the full render replaced the placeholder";
    EXPECT_EQ(avatarView->avatar(), renderer->jobs[1].avatar);
    EXPECT_TRUE(renderer->jobs[0].avatar->released());
    // One event for two delivered renders: the placeholder doesn't count as loaded.
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(avatarView->loaded());
}

// Renders that arrive after the desk moved on to another player, or after the view went, are
// dropped: nothing of them is drawn and nobody hears of them.
TEST_F(PlayerViewTest, ARenderThatArrivesAfterTheViewMovedOnIsDropped) {
    avatarView->setPlayer(seated(2001));
    avatarView->setPlayer(seated(2002));
    // Here jobs[0] is the placeholder of 2001 and jobs[1] that of 2002. A late delivery of the
    // first must neither show nor ask for a full render, so the size stays 2; the full render of
    // 2002 becomes jobs[2].
    renderer->finish(0);
    EXPECT_EQ(held(), 0u) << "the first player's placeholder";
    ASSERT_EQ(renderer->jobs.size(), 2u) << "no full render asked for the first player";
    renderer->finish(1);
    renderer->finish(2);
    EXPECT_EQ(avatarView->avatar(), renderer->jobs[2].avatar);
    EXPECT_EQ(loaded, 1);

    avatarView->setPlayer(seated(2003));
    // Delivers the placeholder of 2003, which asks for jobs[4]; the view is disposed while that
    // one is still open.
    renderer->finish(3);
    avatarView->dispose();
    renderer->finish(4);
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(avatarView->avatar(), nullptr);
    EXPECT_EQ(loaded, 1);
    // The stand-in itself sends nothing for a rendering released before the next frame.
    AvatarRenderer::reset();
    avatarView->setPlayer(seated(2004));
    avatarView->dispose();
    run(100);
    EXPECT_EQ(held(), 0u);
}

TEST_F(PlayerViewTest, MoodsMoveTheAvatarExceptWhileAQuestionIsPlayed) {
    avatarView->setPlayer(seated(2001));
    renderer->finish(0);
    renderer->finish(1);
    auto holder = avatarView->containerAvatar();
    struct Case {
        void (PlayerView::*mood)();
        const char* motion;
        const char* animation;
    };
    // The order matters for the last row: cry changes the motion to "wait", but its animation
    // isn't in the render, so "emotion_angry" from the KO row before it goes on.
    const Case cases[] = {{&PlayerView::angry, "angry", "emotion_angry"},
                          {&PlayerView::wait, "wait", "wait"},
                          {&PlayerView::KO, "angry", "emotion_angry"},
                          {&PlayerView::cry, "wait", "emotion_angry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        ((*avatarView).*c.mood)();
        EXPECT_EQ(avatarView->currentAnim(), c.motion);
        ASSERT_TRUE(avatarView->avatar()->currentAnimation());
        EXPECT_EQ(avatarView->avatar()->currentAnimation()->name2d(), c.animation)
            << "an animation the render lacks changes nothing but the motion";
        // After 700 ms the holder must still be moving, so the motion isn't over after one short
        // swing.
        run(700);
        EXPECT_TRUE(rt::Tweener::isTweening(holder.get()));
    }
    server("startGame");
    server("startRound", rt::Value(1));
    run(1000);
    server("initQuestion", J(QUESTION));
    server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
    run(100);
    // The check of the resting holder means something in this state alone, so the test stops if
    // the game didn't get there.
    ASSERT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
    avatarView->angry();
    // During a question a mood leaves the holder without a tween, at its rest height and upright,
    // not frozen somewhere in a swing.
    EXPECT_FALSE(rt::Tweener::isTweening(holder.get()));
    EXPECT_EQ(holder->y(), PlayerView::REST_Y);
    EXPECT_EQ(holder->rotation(), 0);
    avatarView->dispose();
    EXPECT_FALSE(rt::Tweener::isTweening(holder.get()));
}

// Tears and KO stars belong to a loaded avatar: a mood before completion shows none, every cry
// and every KO after it plays its effect again, and the player's leaving takes both away.
TEST_F(PlayerViewTest, TearsAndStarsPlayOnceTheAvatarHasLoadedAndGoWithThePlayer) {
    avatarView->setPlayer(seated(2001));
    renderer->finish(0);
    avatarView->cry();
    avatarView->KO();
    EXPECT_FALSE(avatarView->tears()) << "no effect before the avatar has loaded";
    renderer->finish(1);
    // These shared pointers keep both effects alive past dispose(), so that isDestroyed() can be
    // asked at the end.
    auto tears = avatarView->tears();
    auto ko = avatarView->ko();
    ASSERT_TRUE(tears && ko);
    struct Placed {
        std::shared_ptr<rt::DisplayObject> effect;
        double y;
    };
    for (const Placed& p : {Placed{tears, -135}, Placed{ko, -270}}) {
        EXPECT_EQ(p.effect->parent(), avatarView->containerAvatar().get());
        EXPECT_EQ(p.effect->y(), p.y);
        EXPECT_EQ(p.effect->scaleX(), 2);
    }
    // Loading the avatar prepares the effects without starting them, even though cry and KO were
    // called before.
    EXPECT_FALSE(tears->emitter()->running());
    EXPECT_FALSE(ko->emitter()->running());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        avatarView->cry();
        run(500);
        EXPECT_FALSE(tears->emitter()->particles().empty()) << "each cry shows tears";
        // By 3500 ms after the cry its tears have run out, so the second pass proves that the same
        // effect can be started again.
        run(3000);
        EXPECT_TRUE(tears->emitter()->particles().empty());
    }
    avatarView->KO();
    run(500);
    EXPECT_FALSE(ko->emitter()->particles().empty());

    avatarView->dispose();
    EXPECT_TRUE(tears->isDestroyed());
    EXPECT_TRUE(ko->isDestroyed());
    EXPECT_EQ(avatarView->containerAvatar()->numChildren(), 0)
        << "nothing of the player stays in the holder";
    EXPECT_FALSE(avatarView->tears());
}

}  // namespace
}  // namespace velto
