/*
 * Checks the host that links the stream player to a visualiser. The player's static played and
 * stopped signals switch drawing on and off, and while it is on, each frame passes the current
 * spectrum, or null when there is none, to the visualiser's draw(). A recording visualiser counts
 * these calls, so the tests can tell a drawn frame from a clear.
 */
#include "view/game/StreamPlayerView.h"

#include "classes/StreamPlayer.h"
#include "platform/display/Sprite.h"
#include "view/game/EqualizerWorld.h"

namespace velto::test {
namespace {

// Records what the host asks of its visualiser.
class RecordingEqualizer : public rt::Sprite, public IEqualizer {
  public:
    int inits = 0, frames = 0, clears = 0, disposes = 0;
    bool initWhileChild = false;
    // Borrowed, not owned: it points at the caller's spectrum and is kept to compare addresses.
    const std::vector<double>* last = nullptr;
    void init() override {
        ++inits;
        // Noted during the call, since the host must have attached the visualiser before init()
        // runs.
        initWhileChild = parent() != nullptr;
    }
    void draw(const std::vector<double>* f) override {
        (f ? frames : clears)++;
        last = f;
    }
    void dispose() override { ++disposes; }
};

class StreamPlayerViewTest : public EqualizerWorld {
  protected:
    void SetUp() override {
        EqualizerWorld::SetUp();
        // The player's state is static and outlives a test, so it is reset before the host is made
        // and again after it is disposed.
        StreamPlayer::resetForTests();
        host = StreamPlayerView::create(eq);
    }
    void TearDown() override {
        host->dispose();
        StreamPlayer::resetForTests();
        EqualizerWorld::TearDown();
    }
    static void played() { StreamPlayer::onPlayed().dispatch(); }
    static void stopped() { StreamPlayer::onStopped().dispatch(); }

    std::shared_ptr<RecordingEqualizer> eq = std::make_shared<RecordingEqualizer>();
    std::shared_ptr<StreamPlayerView> host;
};

TEST_F(StreamPlayerViewTest, InitOnceAsAChildThenIdleUntilPlayed) {
    EXPECT_EQ(eq->inits, 1);
    EXPECT_TRUE(eq->initWhileChild);
    // A spectrum alone does not start drawing; the host waits for the played signal.
    StreamPlayer::spectrum() = std::vector<double>{1, 2, 3};  // already playing
    frame();
    EXPECT_EQ(eq->frames + eq->clears, 0);
    played();
    frame();
    EXPECT_EQ(eq->frames, 1);
    EXPECT_EQ(eq->last, &*StreamPlayer::spectrum());  // handed over, not copied
}

TEST_F(StreamPlayerViewTest, RepeatedPlayedDrawsOncePerFrameAndOneStopEndsIt) {
    played();
    played();
    played();
    StreamPlayer::spectrum() = std::vector<double>{1, 2};
    frame();
    EXPECT_EQ(eq->frames, 1);
    stopped();
    // The clear comes with the stop itself, before another frame runs.
    EXPECT_EQ(eq->clears, 1);
    frame();
    frame();
    // Three played signals needed just one stop, so they are not counted up.
    EXPECT_EQ(eq->frames, 1);
    EXPECT_FALSE(host->isDrawing());
}

TEST_F(StreamPlayerViewTest, StopOnAnIdleHostStillClears) {
    stopped();
    EXPECT_EQ(eq->clears, 1);
    EXPECT_FALSE(host->isDrawing());
}

TEST_F(StreamPlayerViewTest, NullFramesClearEachFrameUntilTheSpectrumArrives) {
    played();
    // Played, but the spectrum is still empty, so draw() receives null in both frames.
    frame();
    frame();
    EXPECT_EQ(eq->clears, 2);
    StreamPlayer::spectrum() = std::vector<double>{4, 4};
    frame();
    EXPECT_EQ(eq->frames, 1);
    EXPECT_EQ(eq->clears, 2);
}

TEST_F(StreamPlayerViewTest, AfterDisposeNothingReachesTheVisualiser) {
    played();
    host->dispose();
    EXPECT_EQ(eq->disposes, 1);
    EXPECT_EQ(eq->parent(), host.get());  // the owner takes the host off the display
    played();
    stopped();
    frame();
    // Disposing in mid-play neither clears nor leaves the host listening to the player or the
    // frames.
    EXPECT_EQ(eq->frames + eq->clears, 0);
    host->dispose();
    EXPECT_EQ(eq->disposes, 1);
}

TEST_F(StreamPlayerViewTest, AHostWithoutAVisualiserFollowsThePlayer) {
    auto bare = StreamPlayerView::create(nullptr);
    played();
    StreamPlayer::spectrum() = std::vector<double>{1};
    frame();
    EXPECT_TRUE(bare->isDrawing());
    // Without a visualiser the host still takes in the spectrum, which data() exposes.
    EXPECT_NE(bare->data(), nullptr);
    stopped();
    EXPECT_FALSE(bare->isDrawing());
    bare->dispose();
}

TEST_F(StreamPlayerViewTest, TwoHostsBothDraw) {
    auto other = std::make_shared<RecordingEqualizer>();
    auto second = StreamPlayerView::create(other);
    played();
    StreamPlayer::spectrum() = std::vector<double>{1};
    frame();
    EXPECT_EQ(eq->frames, 1);
    EXPECT_EQ(other->frames, 1);
    // TearDown disposes just the fixture's own host, so the second one is disposed here.
    second->dispose();
}

}  // namespace
}  // namespace velto::test
