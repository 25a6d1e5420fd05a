#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "avatar3D/Avatar2D.h"
#include "avatar3D/AvatarWorld.h"
#include "platform/three/SceneView.h"
#include "utils/Updater.h"
#include "utils/events/AnimationEvent.h"

namespace velto {
namespace {

// The hips slide along x, 10 units a frame, so that every frame's picture differs.
std::string slide(int frames) {
    std::string out = "<library_animations xmlns=\"http://www.collada.org/2005/11/COLLADASchema\">";
    if (frames > 0) {
        out +=
            "<animation id=\"hips-anim\"><source id=\"hips-Matrix-animation-output\">"
            "<float_array>";
        for (int f = 0; f < frames; ++f) {
            float m[16] = {1, 0, 0, 10.f * f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (int k = 0; k < 16; ++k) {
                out += (f || k ? " " : "") + rt::Value::numberToString(m[k]);
            }
        }
        out += "</float_array></source></animation>";
    }
    return out + "</library_animations>";
}

bool samePixels(const rt::BitmapData& a, const rt::BitmapData& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.pixels(), b.pixels(), std::size_t(a.stride()) * a.height()) == 0;
}

// Captures of a real model into 2D frames, one frame per display frame on the test's clock.
class Avatar2DTest : public test::AvatarWorld {
  protected:
    void SetUp() override {
        AvatarWorld::SetUp();
        // 32 frames a second: a frame of 31.25 ms gives a ratio of exactly 1.
        Updater::init([] { return 32.0; }, false);
        write("moves/long.DAE", slide(41));
        write("moves/empty.DAE", slide(0));
        write("moves/late.DAE", slide(10));
        write("capture.xml", R"(<data><Model fileName="man_hq.DAE"/><Style/><Animations>
            <Animation name="long" url="moves/long.DAE" autoLoad="1"/>
            <Animation name="empty" url="moves/empty.DAE" autoLoad="1"/>
            <Animation name="late" url="moves/late.DAE" autoLoad="0"/>
          </Animations></data>)");
        model = load("avatarM", "capture.xml");
        ASSERT_EQ(events.back(), "LOADING_COMPLETE");
        pump();
        view = rt::SceneView::create(760, 600);
        auto target = view->scene()->addChild(rt::Node3D::create("cameraTarget"));
        target->setZ(300);
        view->camera()->setTarget(target);
        view->scene()->addChild(model->node(), "avatarM");
        view->layerOf(model->node());
        model->setSceneView(view);
        model->placeAtRest();
        model->node()->setZ(180);
    }
    void frame() {
        clock.advance(1000.0 / 32);
        Updater::update();
    }
    std::shared_ptr<Avatar2D> make(std::vector<std::string>& heard) {
        auto a = Avatar2D::create(model, "test");
        a->loadingEvent().add([&heard, a = a.get()](const LoadingEvent& e) {
            heard.push_back(e.type() == LoadingEvent::LOADING_PROGRESS
                                ? "P" + std::to_string(int(a->loadingProgress() * 1000))
                                : e.type());
        });
        return a;
    }

    std::shared_ptr<KVAvatar> model;
    std::shared_ptr<rt::SceneView> view;
};

TEST_F(Avatar2DTest, FortyOneFramesAtHalfPrecisionStoreTwentyOneAndTheLastShowsTheFirstPose) {
    std::vector<std::string> heard;
    auto avatar = make(heard);
    auto wait = avatar->addAnimation("long", 190, 570, 1, 0.65, 0.5, "wait");
    draw = 0;  // the single frame at position 0, which poses the first 3D frame
    auto still = avatar->addAnimation("long", 190, 570, 1, 0.65, 0, "still");
    ASSERT_TRUE(wait && still);
    EXPECT_FALSE(avatar->addAnimation("missing"));
    EXPECT_FALSE(avatar->play("wait")) << "nothing is captured yet";

    avatar->loadContent();
    ASSERT_EQ(wait->totalFrames(), 1) << "the first frame is taken inside the call";
    auto played = avatar->play("wait", true);
    ASSERT_EQ(played, wait);
    EXPECT_EQ(avatar->currentAnimation(), wait);
    EXPECT_FALSE(avatar->play("still")) << "its capture has not begun";
    EXPECT_TRUE(heard.empty());

    for (int i = 0; i < 40 && !avatar->isComplete(); ++i) {
        frame();
        avatar->update();
    }
    ASSERT_EQ(heard.back(), LoadingEvent::LOADING_COMPLETE);
    EXPECT_EQ(wait->totalFrames(), 21);
    EXPECT_EQ(still->totalFrames(), 1);
    // One progress for every frame of "wait" after its first, the one sent once "still" began.
    EXPECT_EQ(heard.size(), 21u);
    EXPECT_EQ(heard[19], "P500");
    ASSERT_FALSE(wait->bitmaps().empty());
    EXPECT_EQ(wait->bitmaps()[0]->width(), 190);
    EXPECT_EQ(wait->bitmaps()[0]->height(), 370);
    EXPECT_TRUE(samePixels(*wait->bitmaps()[20], *still->bitmaps()[0]))
        << "position 42 lies past the 41 frames: the first frame's pose";
    EXPECT_FALSE(samePixels(*wait->bitmaps()[0], *wait->bitmaps()[20]));
    EXPECT_TRUE(wait->isPlaying()) << "it looped over the frames stored so far";
}

TEST_F(Avatar2DTest, AnAnimationWithoutFramesStoresOneAndASingleFrameNeverStops) {
    std::vector<std::string> heard;
    auto avatar = make(heard);
    auto empty = avatar->addAnimation("empty", 100, 300, 1, 1, 1, "wait");
    auto still = avatar->addAnimation("long", 100, 300, 1, 1, 0, "still");
    ASSERT_TRUE(empty && still);
    avatar->loadContent();
    EXPECT_EQ(empty->totalFrames(), 1);
    EXPECT_EQ(empty->loadingProgress(), 1);
    EXPECT_TRUE(heard.empty());
    frame();
    EXPECT_EQ(still->totalFrames(), 1) << "the single frame is stored as its capture begins";
    EXPECT_EQ(heard, (std::vector<std::string>{"P500"}));
    frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"P500", LoadingEvent::LOADING_COMPLETE}));
    // A single frame played without loop shows and never stops.
    auto played = avatar->play("still");
    ASSERT_TRUE(played);
    std::vector<std::string> playedEvents;
    played->animationEvent().add(
        [&](const AnimationEvent& e) { playedEvents.push_back(e.type()); });
    for (int i = 0; i < 5; ++i) {
        avatar->update();
    }
    EXPECT_TRUE(played->isPlaying());
    EXPECT_EQ(played->shownFrame(), 0);
    EXPECT_EQ(std::count(playedEvents.begin(), playedEvents.end(), AnimationEvent::STOPPED), 0);
}

// The fault: a capture whose 3D animation never arrives would hold the avatar, and every
// request behind it, for ever.
TEST_F(Avatar2DTest, ACaptureWhoseAnimationNeverLoadsEndsAfterATimeOutAndTheNextGoesOn) {
    std::vector<std::string> heard;
    auto avatar = make(heard);
    auto late = avatar->addAnimation("late", 100, 300, 1, 1, 1, "late");
    auto after = avatar->addAnimation("empty", 100, 300, 1, 1, 1, "after");
    avatar->loadContent();
    EXPECT_EQ(late->totalFrames(), 0) << "its file is on its way (never pumped here)";
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_TRUE(heard.empty());
    clock.advance(A3DAnimation2D::LOAD_TIMEOUT_MS);
    Updater::update();
    EXPECT_EQ(after->totalFrames(), 1) << "the next animation captured";
    frame();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), LoadingEvent::LOADING_COMPLETE);
    EXPECT_NE(Log::bufferToString().find("LOADING_ERROR"), std::string::npos);

    std::vector<std::string> alone;
    auto only = make(alone);
    only->addAnimation("late", 100, 300, 1, 1, 1, "late");
    only->loadContent();
    clock.advance(A3DAnimation2D::LOAD_TIMEOUT_MS + 1);
    Updater::update();
    EXPECT_EQ(alone, (std::vector<std::string>{LoadingEvent::LOADING_ERROR}))
        << "nothing captured at all is an error the queue hears";
}

TEST_F(Avatar2DTest, UnloadingDuringCaptureStopsItAndSilencesIt) {
    std::vector<std::string> heard;
    auto avatar = make(heard);
    auto wait = avatar->addAnimation("long", 190, 570, 1, 0.65, 1, "wait");
    avatar->loadContent();
    frame();
    frame();
    std::size_t before = heard.size();
    avatar->unloadContent();
    for (int i = 0; i < 50; ++i) {
        frame();
    }
    EXPECT_EQ(heard.size(), before);
    EXPECT_EQ(wait->totalFrames(), 0) << "frames are freed at once";
    EXPECT_FALSE(avatar->play("wait"));
    avatar->loadContent();
    EXPECT_EQ(heard.size(), before);
}

TEST_F(Avatar2DTest, PlaybackRunsOverTheStoredFrames) {
    std::vector<std::string> heard;
    auto avatar = make(heard);
    auto wait = avatar->addAnimation("long", 190, 570, 1, 0.65, 0.5, "wait");
    avatar->loadContent();
    for (int i = 0; i < 30 && !avatar->isComplete(); ++i) {
        frame();
    }
    ASSERT_EQ(wait->totalFrames(), 21);
    // Not looping: it stops on its last frame, back to position 1. At precision 0.5 a stored
    // frame shows for two display frames.
    avatar->play("wait");
    int updates = 0;
    while (wait->isPlaying() && updates < 100) {
        avatar->update();
        ++updates;
    }
    EXPECT_EQ(updates, 41);
    EXPECT_EQ(wait->shownFrame(), 20);
    EXPECT_EQ(wait->currentFrame(), 1);
    // Backwards from the last frame, wrapping to it.
    avatar->play("wait", true, -1);
    EXPECT_EQ(wait->currentFrame(), 21);
    avatar->update();
    EXPECT_EQ(wait->shownFrame(), 20);
    wait->setFrame(0.5);
    EXPECT_EQ(wait->currentFrame(), 0.5);
    EXPECT_EQ(wait->shownFrame(), 20) << "outside the frames nothing else changes";
    avatar->update();
    EXPECT_TRUE(wait->isPlaying());
    EXPECT_EQ(wait->currentFrame(), 21) << "it wrapped";
}

}  // namespace
}  // namespace velto
