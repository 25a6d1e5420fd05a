#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "avatar3D/AvatarWorld.h"
#include "platform/tween/Tweener.h"
#include "utils/Updater.h"
#include "utils/events/AnimationEvent.h"

namespace velto {
namespace {

struct Track {
    std::string node;
    int frames;
    std::function<float(int)> x;  // the translation's x at a frame from 0
};

// A file of library_animations alone: one translation matrix per frame and track.
std::string animationFile(const std::vector<Track>& tracks) {
    std::string out = "<library_animations xmlns=\"http://www.collada.org/2005/11/COLLADASchema\">";
    for (const auto& t : tracks) {
        out += "<animation id=\"" + t.node + "-anim\"><source id=\"" + t.node +
               "-Matrix-animation-output\"><float_array>";
        for (int f = 0; f < t.frames; ++f) {
            float m[16] = {1, 0, 0, t.x(f), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (int k = 0; k < 16; ++k) {
                out += (f || k ? " " : "") + rt::Value::numberToString(m[k]);
            }
        }
        out += "</float_array></source></animation>";
    }
    return out + "</library_animations>";
}

class AnimationTest : public test::AvatarWorld {
  protected:
    void SetUp() override {
        AvatarWorld::SetUp();
        // 32 frames a second: a frame of 31.25 ms adds up without rounding.
        Updater::init([] { return 32.0; }, false);
        rt::Tweener::update(clock.now());
        write("moves/ramp.DAE", animationFile({{"hips", 30, [](int f) { return 10.f * f; }},
                                               {"odd", 12, [](int) { return 1.f; }}}));
        write("moves/left.DAE", animationFile({{"hips", 30, [](int) { return 100.f; }}}));
        write("moves/right.DAE", animationFile({{"hips", 30, [](int) { return 200.f; }}}));
        write("anim.xml", R"(<data><Model fileName="man_hq.DAE"/><Style/><Animations>
            <Animation name="ramp" url="moves/ramp.DAE" autoLoad="1" frameRate="32"/>
            <Animation name="slow" url="moves/ramp.DAE" autoLoad="1" frameRate="16"/>
            <Animation name="blend" url="moves/ramp.DAE" autoLoad="1" frameRate="32" blendLoopTime="100"/>
            <Animation name="left" url="moves/left.DAE" autoLoad="1" frameRate="32"/>
            <Animation name="right" url="moves/right.DAE" autoLoad="0" frameRate="32"/>
          </Animations></data>)");
        avatar = load("avatarM", "anim.xml");
        ASSERT_EQ(events.back(), "LOADING_COMPLETE");
        pump();
        controller = avatar->animController();
        hips = avatar->getBoneByName("hips");
        ASSERT_TRUE(hips);
        rest = hips->transform();
    }
    // One display frame, then a render of the model.
    void frame() {
        clock.advance(31.25);
        Updater::update();
        rt::Tweener::update(clock.now());
        for (const auto& c : avatar->node()->controllers()) {
            c->update();
        }
    }
    std::vector<std::string> eventsOf(const A3DAnimationPlayPtr& p) {
        auto log = std::make_shared<std::vector<std::string>>();
        p->animationEvent().add([log](const AnimationEvent& e) { log->push_back(e.type()); });
        playLogs.push_back(log);
        return {};
    }

    std::shared_ptr<KVAvatar> avatar;
    A3DAnimationControllerPtr controller;
    rt::Node3DPtr hips;
    rt::Matrix4 rest;
    std::vector<std::shared_ptr<std::vector<std::string>>> playLogs;
};

TEST_F(AnimationTest, FramesAdvanceAtTheAnimationsOwnRate) {
    auto ramp = controller->getAnimationByName("ramp");
    ASSERT_TRUE(ramp->isReady());
    EXPECT_EQ(ramp->totalFrames(), 30);
    EXPECT_DOUBLE_EQ(ramp->totalTime(), 937.5);
    struct Case {
        const char* name;
        double speed;
        double afterThree;
    };
    for (const Case& c : {Case{"ramp", 1, 4}, Case{"ramp", 1.25, 4.75}, Case{"slow", 1, 2.5}}) {
        controller->stopAll();
        auto p = controller->play(c.name, true, c.speed);
        for (int i = 0; i < 3; ++i) {
            frame();
        }
        EXPECT_NEAR(p->currentFrame(), c.afterThree, 1e-9) << c.name << " " << c.speed;
    }
    // The track of another length takes no part.
    EXPECT_EQ(controller->currentPlays().front()->outputTransforms().count("odd"), 0u);
    EXPECT_FALSE(controller->play("none"));
}

TEST_F(AnimationTest, SetFrameInterpolatesAndIgnoresPositionsOutside) {
    auto p = controller->play("ramp", false, 0);
    struct Case {
        double frame;
        double x;  // hips x after the call; unchanged outside 1..30
    };
    for (const Case& c : {Case{1, 0}, Case{1.5, 5}, Case{30, 290}, Case{0, 290}, Case{31, 290},
                          Case{12.25, 112.5}}) {
        p->setFrame(c.frame);
        ASSERT_TRUE(p->outputTransforms().count("hips"));
        EXPECT_NEAR(p->outputTransforms().at("hips").tx(), c.x, 1e-3) << c.frame;
    }
}

TEST_F(AnimationTest, EndsLoopsAndLoopBlends) {
    // Not looping: the render that moves past the last frame stops it and leaves the list.
    auto once = controller->play("ramp");
    eventsOf(once);
    for (int i = 0; i < 29; ++i) {
        frame();
    }
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(hips->transform().tx(), 280, 1e-3);
    frame();
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(hips->transform(), rest);
    EXPECT_TRUE(controller->currentPlays().empty());
    EXPECT_EQ(playLogs.back()->back(), AnimationEvent::STOPPED);

    // Looping without a blend window: from the last frame straight back to frame 1.
    auto loop = controller->play("ramp", true);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_NEAR(hips->transform().tx(), 290, 1e-3);
    frame();
    EXPECT_NEAR(hips->transform().tx(), 0, 1e-3);
    EXPECT_TRUE(loop->isPlaying());

    // With a 100 ms window both ends pass straight from frame 26 to frame 3 (w = 3): at frame
    // 1 (31 ms) at weight 0.655, at frame 29 (906 of 937 ms) at 0.345, at the last at 0.5.
    controller->stopAll();
    auto blend = controller->play("blend", true, 0);
    struct Case {
        double frame;
        double x;
    };
    for (const Case& c :
         {Case{1, 260 - 230 * 0.655}, Case{15, 140}, Case{30, 145}, Case{29, 260 - 230 * 0.345}}) {
        blend->setFrame(c.frame);
        EXPECT_NEAR(blend->outputTransforms().at("hips").tx(), c.x, 1e-3) << c.frame;
    }
}

TEST_F(AnimationTest, CrossFadesWeighOverlappingInstancesAndRestPosesReturn) {
    controller->play("left", true);
    frame();
    EXPECT_NEAR(hips->transform().tx(), 100, 1e-3);
    // The editor's switch: the old instances drop out at once and the new one poses the model
    // from its first render with a strength above 0.
    controller->stopAll(500);
    auto right = controller->play("right", true, 1, 500);
    EXPECT_EQ(controller->currentPlays().size(), 1u);
    frame();  // still loading: the rest pose
    EXPECT_EQ(hips->transform(), rest);
    pump();
    frame();
    EXPECT_GT(right->strength(), 0);
    EXPECT_NEAR(hips->transform().tx(), 200, 1e-3);

    // The play list fades one into the other: left out over 400 ms, right in over 500 ms.
    controller->stopAll();
    auto list = avatar->playlist();
    list->play("left", true, 1, 0);
    frame();
    list->play("right", true, 1, 500);
    for (int i = 0; i < 6; ++i) {
        frame();
    }
    ASSERT_EQ(controller->currentPlays().size(), 2u);
    double a = controller->currentPlays()[0]->strength(),
           b = controller->currentPlays()[1]->strength();
    EXPECT_NEAR(a, 1 - 187.5 / 400, 1e-6);
    EXPECT_NEAR(b, 187.5 / 500, 1e-6);
    EXPECT_NEAR(hips->transform().tx(), (100 * a + 200 * b) / (a + b), 1e-2);
    for (int i = 0; i < 12; ++i) {
        frame();
    }
    EXPECT_EQ(controller->currentPlays().size(), 1u);
    EXPECT_NEAR(hips->transform().tx(), 200, 1e-3);

    // Nothing playing: every node back to its rest pose, the model where the scene put it.
    controller->stopAll();
    avatar->placeAtRest();
    avatar->node()->setX(40);
    frame();
    EXPECT_EQ(hips->transform(), rest);
    EXPECT_EQ(avatar->node()->x(), 40);
    EXPECT_EQ(avatar->node()->y(), -100);
}

}  // namespace
}  // namespace velto
