#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "view/game/GameScreenWorld.h"
#include "view/game/PictureAvatarRenderer.h"
#include "view/game/PlayerView.h"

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
    std::vector<Job> jobs;
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener progress) override {
        auto avatar = Avatar2D::create();
        avatar->setAnimation("wait", rt::Sprite::create());
        avatar->setAnimation("emotion_angry", rt::Sprite::create());
        jobs.push_back({request, avatar, std::move(complete), std::move(progress)});
        return avatar;
    }
    void reset(bool) override {}
    // What a finished rendering sends, whether or not the view still wants it.
    void finish(std::size_t index) {
        Job& job = jobs.at(index);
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
        renderer->jobs.clear();
    }
    void TearDown() override {
        avatarView.reset();
        AvatarRenderer::reset();
        test::GameScreenWorld::TearDown();
    }
    PlayerPtr seated(int userId) { return game->getPupitre(userId)->player(); }
    std::size_t held() const {
        return static_cast<std::size_t>(avatarView->containerAvatar()->numChildren());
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
    renderer->finish(0);
    EXPECT_EQ(held(), 1u) << "the placeholder shows";
    ASSERT_EQ(renderer->jobs.size(), 2u);
    EXPECT_EQ(renderer->jobs[1].request.preset, "pupitre");
    EXPECT_FALSE(renderer->jobs[1].request.highPriority);
    renderer->finish(1);
    EXPECT_EQ(held(), 1u) << "the full render replaced the placeholder";
    EXPECT_EQ(avatarView->avatar(), renderer->jobs[1].avatar);
    EXPECT_TRUE(renderer->jobs[0].avatar->released());
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(avatarView->loaded());
}

// Renders that arrive after the desk moved on to another player, or after the view went, are
// dropped: nothing of them is drawn and nobody hears of them.
TEST_F(PlayerViewTest, ARenderThatArrivesAfterTheViewMovedOnIsDropped) {
    avatarView->setPlayer(seated(2001));
    avatarView->setPlayer(seated(2002));
    renderer->finish(0);
    EXPECT_EQ(held(), 0u) << "the first player's placeholder";
    ASSERT_EQ(renderer->jobs.size(), 2u) << "no full render asked for the first player";
    renderer->finish(1);
    renderer->finish(2);
    EXPECT_EQ(avatarView->avatar(), renderer->jobs[2].avatar);
    EXPECT_EQ(loaded, 1);

    avatarView->setPlayer(seated(2003));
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
    const Case cases[] = {{&PlayerView::angry, "angry", "emotion_angry"},
                          {&PlayerView::wait, "wait", "wait"},
                          {&PlayerView::KO, "angry", "emotion_angry"},
                          {&PlayerView::cry, "wait", "emotion_angry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        ((*avatarView).*c.mood)();
        EXPECT_EQ(avatarView->currentAnim(), c.motion);
        EXPECT_EQ(avatarView->avatar()->currentAnimation(), c.animation)
            << "an animation the render lacks changes nothing but the motion";
        run(700);
        EXPECT_TRUE(rt::Tweener::isTweening(holder.get()));
    }
    server("startGame");
    server("startRound", rt::Value(1));
    run(1000);
    server("initQuestion", J(QUESTION));
    server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
    run(100);
    ASSERT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
    avatarView->angry();
    EXPECT_FALSE(rt::Tweener::isTweening(holder.get()));
    EXPECT_EQ(holder->y(), PlayerView::REST_Y);
    EXPECT_EQ(holder->rotation(), 0);
    avatarView->dispose();
    EXPECT_FALSE(rt::Tweener::isTweening(holder.get()));
}

}  // namespace
}  // namespace velto
