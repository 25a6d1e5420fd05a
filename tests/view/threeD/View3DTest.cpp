/*
 * Exercises the single 3D scene that turns avatar requests into 2D animations, from loading the
 * models to rendering, queueing and resetting. A request on an idle queue starts inside the call;
 * later ones wait and start as earlier ones finish. Tests step time by hand and follow two kinds
 * of record: the loading events, and the names of completed requests in the order they were
 * reported. Most tests must load the models first, since dressing and placing need them.
 */
#include "view/threeD/View3D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "avatar3D/AvatarWorld.h"
#include "utils/Device.h"
#include "utils/Updater.h"
#include "view/threeD/AvatarRenderPreset.h"

namespace velto {
namespace {

// The one 3D scene over the shipped models, on the test's clock.
class View3DTest : public test::AvatarWorld {
  protected:
    void SetUp() override {
        AvatarWorld::SetUp();
        // The 32 goes with the step taken in frame(), 1000 / 32 = 31.25 ms; change both together.
        Updater::init([] { return 32.0; }, false);
        ItemsManager::addFile("data/3d/avatar/items/avatar_items.json");
        ItemsManager::load();
        loadCatalog();
        view = View3D::create();
        // Subscribed before any loading starts, so the record holds the events from the first one
        // on.
        view->loadingEvent().add([this](const LoadingEvent& e) { loading.push_back(e.type()); });
    }
    void TearDown() override {
        // The quality is global, so a test that lowers it would otherwise change the ones run
        // after it.
        Device::quality = Device::QUALITY_HIGH;
        // Released before the base class takes its world down; as a fixture member it would
        // otherwise live on until the destructor.
        view.reset();
        AvatarWorld::TearDown();
    }
    void loadModels() {
        view->loadContent();
        pump();
        pump();
        // Calling back() on an empty vector is undefined, hence this check first.
        ASSERT_FALSE(loading.empty());
        ASSERT_EQ(loading.back(), LoadingEvent::LOADING_COMPLETE);
    }
    // Files arrive between frames, as the frame host delivers them.
    void frame() {
        // Time advances before the timers and the updater run, so both act on the new time.
        clock.advance(1000.0 / 32);
        rt::WallTimers::run();
        Updater::update();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
    // A request whose completion is written into `order` under `name`.
    std::shared_ptr<Avatar2D> request(const std::string& name, const std::string& preset,
                                      bool high = false, const std::string& json = "") {
        // The name is captured by value because the listeners run after this call has returned.
        return view->renderAvatar(
            json, 0, -120, [this, name](const auto&) { order.push_back(name); },
            [this, name](const auto&) { progressed.push_back(name); }, preset, high);
    }

    std::shared_ptr<View3D> view;
    std::vector<std::string> loading, order, progressed;
};

TEST_F(View3DTest, BothModelsLoadMaleFirstWithTheirProgressThenStandAtRest) {
    loadModels();
    EXPECT_GE(loading.size(), 3u);
    EXPECT_EQ(view->loadingProgress(), 1);
    ASSERT_TRUE(view->avatarM() && view->avatarF());
    EXPECT_EQ(view->view()->scene()->getChildByName("avatarM"), view->avatarM()->node());
    EXPECT_EQ(view->view()->scene()->getChildByName("avatarF"), view->avatarF()->node());
    EXPECT_EQ(View3D::instance(), view.get());
    EXPECT_FALSE(view->view()->visible());
    // Whichever was drawn, each stands at its own height.
    EXPECT_EQ(view->avatarM()->node()->y(), -100);
    EXPECT_EQ(view->avatarF()->node()->y(), -90);
    // Either model may be the current one at the start, so this picks the other and requires that
    // exactly one of the two is visible.
    EXPECT_NE(
        view->avatar()->node()->visible(),
        (view->avatar() == view->avatarM() ? view->avatarF() : view->avatarM())->node()->visible());
}

TEST_F(View3DTest, AModelThatFailsEndsTheLoadingWithAnErrorNamingTheFile) {
    std::filesystem::remove(root / "data/3d/avatar/avatarF.xml");
    // The element is cut off before it closes, so the file exists but cannot be parsed.
    write("avatarF.xml", "<data><Model fileName=\"woman_hq.DAE\"");
    std::string error;
    view->loadingEvent().add([&](const LoadingEvent& e) {
        if (e.type() == LoadingEvent::LOADING_ERROR) {
            error = e.error();
        }
    });
    view->loadContent();
    pump();
    pump();
    EXPECT_EQ(loading.back(), LoadingEvent::LOADING_ERROR);
    EXPECT_NE(error.find("avatarF.xml"), std::string::npos) << error;
}

TEST_F(View3DTest, AnIdleQueueRendersTheFirstFrameInsideTheCall) {
    loadModels();
    const char* cat = R"({"sexe":"F","species":"cat"})";
    // The first dressing fetches the cat's art files; the request renders once they are in.
    auto first = request("first", "pupitre_dummy", false, cat);
    // Zero frames straight after the call show that this request, unlike the next one, could not
    // render at once.
    EXPECT_EQ(first->animations()[0]->totalFrames(), 0);
    // The bound makes a request that never completes fail the assertion below instead of hanging
    // the test.
    for (int i = 0; i < 100 && !first->isComplete(); ++i) {
        frame();
    }
    ASSERT_TRUE(first->isComplete());
    auto home = request("home", "home", false, cat);
    EXPECT_EQ(view->avatar(), view->avatarF());
    auto wait = home->play("wait", true);
    ASSERT_TRUE(wait) << "the home page plays its avatar at once";
    EXPECT_EQ(wait->totalFrames(), 1);
    // The depth for this preset is not just the negated argument: request() passes -120, yet the
    // model stands at 180.
    EXPECT_EQ(view->avatar()->node()->z(), 180);
    EXPECT_FALSE(view->avatar()->node()->getChildByName("shadow", true)->visible());
    // Nothing but transparent pixels would mean the model never reached its layer.
    const auto& frame0 = *wait->bitmaps()[0];
    int drawn = 0;
    for (int y = 0; y < frame0.height(); ++y) {
        for (int x = 0; x < frame0.width(); ++x) {
            // The shift leaves only the alpha byte, so each pixel that is not fully transparent
            // adds 1.
            drawn += (frame0.getPixel32(x, y) >> 24) != 0;
        }
    }
    EXPECT_GT(drawn, 5000);
}

TEST_F(View3DTest, HighPriorityRequestsRunFirstTheLatestFirst) {
    loadModels();
    auto a = request("A", "pupitre_dummy");
    auto b = request("B", "pupitre_dummy");
    auto h1 = request("H1", "pupitre_dummy", true);
    auto h2 = request("H2", "pupitre_dummy", true);
    EXPECT_TRUE(view->busy());
    // A started inside its own call, which leaves B, H1 and H2 waiting.
    EXPECT_EQ(view->numWaiting(), 3u);
    frames(10);
    // H1 goes ahead of B, then H2 ahead of H1; A is already running and is not displaced.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "H2", "H1", "B"}));
    EXPECT_FALSE(view->busy());
    // A request made from a completion listener waits behind the ones already waiting.
    order.clear();
    view->renderAvatar(
        "", 0, 0,
        [this](const auto&) {
            order.push_back("first");
            request("fromListener", "pupitre_dummy");
        },
        {}, "pupitre_dummy");
    // Queued while "first" is still running, so it is already waiting when the listener makes its
    // own request.
    request("second", "pupitre_dummy");
    frames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "fromListener"}));
}

TEST_F(View3DTest, PresetsGiveTheirAnimationsAndFrameSizes) {
    loadModels();
    struct Case {
        const char* preset;
        std::vector<std::string> names;
        int width, height;  // of every stored frame of the first animation
    };
    // Names are compared by index, so their order within a preset matters as well as the set.
    const Case cases[] = {
        {"home", {"wait"}, 140, 540},
        {"jingleM3", {"warm"}, 300, 600},
        {"pupitre_dummy", {"wait"}, 190, 370},
        {"pupitre", {"wait", "emotion_happy", "emotion_angry", "emotion_cry", "happy"}, 190, 370},
        {"pupitre_mobile", {"wait", "emotion_happy", "emotion_angry"}, 190, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        auto avatar = request(c.preset, c.preset);
        // Must stop the test on a mismatch, because the loop below indexes the animations by the
        // expected count.
        ASSERT_EQ(avatar->animations().size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(avatar->animations()[i]->name2d(), c.names[i]);
        }
        EXPECT_EQ(avatar->animations()[0]->storedWidth(), c.width);
        EXPECT_EQ(avatar->animations()[0]->storedHeight(), c.height);
        for (int i = 0; i < 400 && !avatar->isComplete(); ++i) {
            frame();
        }
        EXPECT_TRUE(avatar->isComplete());
    }
    auto pupitre = request("p", "pupitre");
    // Index 4 is "happy", whose stored frames differ in size from the 190 by 370 of the preset's
    // first animation.
    EXPECT_EQ(pupitre->animations()[4]->storedWidth(), 220);
    EXPECT_EQ(pupitre->animations()[4]->storedHeight(), 331);
    // "p" has only just been requested, so the last completion is still that of the final case in
    // the loop.
    EXPECT_EQ(order.back(), "pupitre_mobile");

    // An unknown preset: empty, never queued, never heard of.
    auto none = request("none", "nothing");
    frames(40);
    EXPECT_TRUE(none->animations().empty());
    EXPECT_FALSE(none->play("wait"));
    EXPECT_EQ(std::count(order.begin(), order.end(), "none"), 0);
}

TEST_F(View3DTest, AtLowQualityEveryAnimationIsOneFrame) {
    loadModels();
    // Lowered before the requests are made, so both are built at this quality.
    Device::quality = Device::QUALITY_LOW;
    auto home = request("home", "home");
    auto desk = request("desk", "pupitre");
    frames(20);
    ASSERT_TRUE(home->isComplete() && desk->isComplete());
    EXPECT_EQ(home->animations()[0]->totalFrames(), 1);
    ASSERT_EQ(desk->animations().size(), 5u);
    for (const auto& a : desk->animations()) {
        EXPECT_EQ(a->totalFrames(), 1) << a->name2d();
    }
    // The preset table itself also answers according to the current quality.
    EXPECT_EQ(AvatarRenderPreset::entries("pupitre", false)[0].precision, 0.5);
}

TEST_F(View3DTest, AResetForgetsTheWaitingAndLetsTheRunningOneGoOn) {
    loadModels();
    auto running = request("running", "home");
    auto waiting = request("waiting", "pupitre_dummy");
    frames(2);
    view->resetQueue();
    EXPECT_EQ(view->numWaiting(), 0u);
    auto next = request("next", "pupitre_dummy");
    // One frame right after the call, with no time stepped, shows that "next" did not wait for
    // "running", which is still rendering.
    EXPECT_EQ(next->animations()[0]->totalFrames(), 1) << "the next starts at once";
    frames(40);
    EXPECT_EQ(std::count(order.begin(), order.end(), "waiting"), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), "running"), 1)
        << "the running one still renders and is heard";
    EXPECT_EQ(std::count(order.begin(), order.end(), "next"), 1);
    // The caller still holds the dropped avatar, but it has nothing to play.
    EXPECT_FALSE(waiting->play("wait"));

    // With unload, a started request stops at once.
    auto started = request("started", "home");
    frames(2);
    view->resetQueue(true);
    EXPECT_TRUE(started->released());
    frames(40);
    EXPECT_EQ(std::count(order.begin(), order.end(), "started"), 0);
}

TEST_F(View3DTest, AnUnloadedAvatarLetsTheQueueGoOn) {
    loadModels();
    auto first = request("first", "home");
    auto second = request("second", "pupitre_dummy");
    frames(2);
    first->unloadContent();
    // No frame is stepped between the unload and this check, so the unload itself must have
    // started the next request.
    EXPECT_EQ(second->animations()[0]->totalFrames(), 1) << "the next started at once";
    frames(3);
    // The unloaded avatar does not report completion, even though its rendering had begun.
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
}

// The fault: a request that could not be dressed or rendered left the queue waiting.
TEST_F(View3DTest, RequestsBeforeTheModelsOrWithAnUnreadableDescriptionAreAnswered) {
    auto early = request("early", "pupitre_dummy");
    frames(2);
    EXPECT_TRUE(early->isComplete()) << "no model yet: nothing to render, but an answer";
    loadModels();
    auto broken = request("broken", "pupitre_dummy", false, "{not json");
    frames(3);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "broken"}));
    // The description cannot be parsed, yet the request still yields its one frame and does not
    // block the queue.
    EXPECT_EQ(broken->animations()[0]->totalFrames(), 1);
}

TEST_F(View3DTest, ARequestDressesThePlacesAndTurnsTheModelOfItsSex) {
    loadModels();
    // Starting from the male model makes the first request below prove that it switches by itself.
    view->switchTo("M", false);
    view->reset();
    view->renderAvatar(R"({"sexe":"F"})", 20, -150, {}, {}, "pupitre_dummy");
    EXPECT_EQ(view->avatar(), view->avatarF());
    EXPECT_EQ(view->avatar()->node()->y(), -90) << "its own height, not the male model's";
    // For this preset the depth passed in is negated: -150 puts the model at 150.
    EXPECT_EQ(view->avatar()->node()->z(), 150);
    EXPECT_FLOAT_EQ(float(view->avatar()->rotationY()), 20) << "the angle set, less the offset";
    EXPECT_FALSE(view->avatarM()->node()->visible());
    // Lets the first request finish, so the next one finds an idle queue and changes the model
    // inside its call.
    frames(3);
    view->renderAvatar(R"({"sexe":"M"})", -10, 0, {}, {}, "pupitre_dummy");
    EXPECT_EQ(view->avatar(), view->avatarM());
    EXPECT_EQ(view->avatar()->node()->y(), -100);
    EXPECT_FLOAT_EQ(float(view->avatar()->rotationY()), -10);
}

}  // namespace
}  // namespace velto
