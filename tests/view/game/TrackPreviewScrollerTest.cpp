/*
 * Drives a strip of preview cards with simulated presses, moves and clicks, and checks its layout,
 * scrolling, playback and clean-up. Each test fills the strip with questions, acts on a card part,
 * an arrow or the row, and reads the outcome from StreamPlayer, from the recorded addresses or
 * from the cards. StreamPlayer, Browser and Device::type are global, so the fixture resets the
 * first two around each test, while the touch test puts the device type back itself.
 */
#include "view/game/TrackPreviewScroller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/StreamPlayer.h"
#include "classes/StreamTrack.h"
#include "platform/display/MouseEvent.h"
#include "utils/Device.h"
#include "utils/IBrowser.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// Stands in for the browser, so a store click ends as an entry in opened. The suffix makes the
// external flag part of the compared string.
struct RecordingApplication : IBrowser {
    void openURL(const std::string& url, const rt::Value&, bool external) override {
        opened.push_back(url + (external ? " outside" : ""));
    }
    std::vector<std::string> opened;
};

// The strip at the bottom centre of the stage, as the game screen places it.
class TrackPreviewScrollerTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        // The player's state is static, so a track started by one test would still count as
        // playing in the next.
        StreamPlayer::resetForTests();
        app = std::make_shared<RecordingApplication>();
        Browser::install(app);
        holder = rt::Sprite::create();
        // The holder's x of 400 and the strip's own -400 cancel out, so an x inside the strip is
        // also the x on the stage.
        holder->setPosition(400, 255);
        stage->addChild(holder);
        strip = TrackPreviewScroller::create();
        holder->addChild(strip);
    }
    void TearDown() override {
        strip->dispose();
        StreamPlayer::resetForTests();
        Browser::reset();
        WayInWorld::TearDown();
    }
    // Question i gets the addresses /i.mp3 and /i, so a played or opened address tells which card
    // it came from.
    void setup(int n) {
        std::vector<std::shared_ptr<Extract>> questions;
        for (int i = 0; i < n; ++i) {
            auto e = std::make_shared<Extract>();
            ExtractSource s;
            s.previewData = "http://cdn.test/" + std::to_string(i) + ".mp3";
            s.providerId = 1;
            s.storePageUrl = "https://store.test/" + std::to_string(i);
            e->extracts = std::vector<ExtractSource>{s};
            questions.push_back(e);
        }
        strip->setup(questions);
    }
    // An empty result means silence: a current track counts only while the player also reports
    // that it is playing.
    static std::string playing() {
        return StreamPlayer::isPlaying() && StreamPlayer::currentTrack()
                   ? StreamPlayer::currentTrack()->data().previewData
                   : "";
    }

    std::shared_ptr<RecordingApplication> app;
    std::shared_ptr<rt::Sprite> holder;
    std::shared_ptr<TrackPreviewScroller> strip;
};

TEST_F(TrackPreviewScrollerTest, FiveCardsStandInQuestionOrderCentredAndStill) {
    setup(5);
    ASSERT_EQ(strip->items().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Cards stand 140 apart with the first at 70, so the five take 70, 210, 350, 490 and 630.
        EXPECT_EQ(strip->items()[i]->x(), 70 + 140 * static_cast<double>(i));
    }
    EXPECT_EQ(strip->x(), -400);
    double rowWidth = strip->containerItems()->width();
    // A row shorter than the strip has its middle at 400, half its width on either side.
    EXPECT_DOUBLE_EQ(strip->containerItems()->x(), 400 - rowWidth / 2);
    EXPECT_FALSE(strip->scroll()->started());
    // Nothing drags it, and clicks always count.
    double x = strip->containerItems()->x();
    stage->pointerDown(300, 330);
    stage->pointerMove(100, 330);
    frame();
    stage->pointerUp(100, 330);
    frame();
    EXPECT_EQ(strip->containerItems()->x(), x);
    click(strip->items()[0]->over());
    EXPECT_EQ(playing(), "http://cdn.test/0.mp3");
}

TEST_F(TrackPreviewScrollerTest, OneClickPlaysASecondStopsAndAnotherCardReplacesIt) {
    setup(5);
    const auto& items = strip->items();
    click(items[1]->over());
    EXPECT_EQ(playing(), "http://cdn.test/1.mp3");
    EXPECT_FALSE(StreamPlayer::settings());
    click(items[2]->over());
    EXPECT_EQ(playing(), "http://cdn.test/2.mp3");
    // Nothing waits in line: the second preview took the place of the first instead of queueing
    // behind it.
    EXPECT_EQ(StreamPlayer::remainingSources(), 0u);
    click(items[2]->over());
    EXPECT_EQ(playing(), "");
    // A preview that was stopped plays again on the next click.
    click(items[2]->over());
    EXPECT_EQ(playing(), "http://cdn.test/2.mp3");
}

TEST_F(TrackPreviewScrollerTest, TwelveCardsDragBounceShowTheArrowsAndADragIsNoClick) {
    // A touch screen: the row follows the finger.
    Device::type = Device::TYPE_MOBILE;
    // The device type is mobile only around this call. The row still follows the pointer
    // afterwards, so the strip settles its mode during setup, and the value must be in place
    // before it.
    setup(12);
    Device::type = Device::TYPE_DESKTOP;
    EXPECT_TRUE(strip->scroll()->started());
    auto right = strip->findChild<rt::MovieClip>("rightArrow");
    auto left = strip->findChild<rt::MovieClip>("leftArrow");
    EXPECT_TRUE(right->visible());
    EXPECT_FALSE(left->visible());
    // A press on the first card, dragged to the left and released over another card.
    stage->pointerDown(70, 330);
    // Eight moves of 40 take the pointer from 70 to 390, with a frame after each so the row can
    // follow.
    for (int i = 1; i <= 8; ++i) {
        stage->pointerMove(70 + 40 * i, 330);
        frame();
    }
    stage->pointerUp(390, 330);
    // The press became a drag, so neither the card nor its badge may react: no preview starts and
    // no address opens.
    click(strip->items()[0]->over());
    click(strip->items()[0]->badge());
    EXPECT_EQ(playing(), "");
    EXPECT_TRUE(app->opened.empty());
    // Dragged right past its start, it springs back to 0.
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    // The row eases towards 0 over many frames, so half a pixel of remainder is accepted.
    EXPECT_NEAR(strip->containerItems()->x(), 0, 0.5);
    // A press without movement makes clicks count again.
    stage->pointerDown(200, 330);
    stage->pointerUp(200, 330);
    click(strip->items()[3]->badge());
    EXPECT_EQ(app->opened, std::vector<std::string>{"https://store.test/3 outside"});
}

// On a desktop the arrows page the row, and a press does not drag it.
TEST_F(TrackPreviewScrollerTest, OnADesktopTheArrowsPageTheRow) {
    setup(12);
    auto right = strip->findChild<rt::MovieClip>("rightArrow");
    ASSERT_TRUE(right->visible());
    // A page button inside the screen's edge.
    EXPECT_EQ(right->currentLabel(), "OUT");
    // The arrow sits inside the shifted strip, so its bounds are taken in stage coordinates before
    // they are compared with 800.
    rt::Rect area = right->getBounds(stage.get());
    EXPECT_LE(area.right(), 800);
    EXPECT_FALSE(strip->scroll()->started());
    // The click goes straight to the arrow. With dragging not started, hasMoved can come only from
    // the paging.
    rt::MouseEvent page(rt::MouseEvent::CLICK);
    right->dispatchEvent(page);
    EXPECT_TRUE(strip->scroll()->hasMoved());
}

// Each card names its track, and the one playing is marked until it stops.
TEST_F(TrackPreviewScrollerTest, TheCardsNameTheirTrackAndMarkTheOnePlaying) {
    std::vector<std::shared_ptr<Extract>> questions;
    // The answer serves as the expected title and as part of the preview address, which keeps the
    // two tracks distinct.
    for (const char* answer : {"Glass Avenue", "Nora Quill"}) {
        auto e = std::make_shared<Extract>();
        ExtractSource s;
        s.previewData = std::string("http://cdn.test/") + answer + ".mp3";
        e->extracts = std::vector<ExtractSource>{s};
        e->correctAnswer = answer;
        questions.push_back(e);
    }
    strip->setup(questions);
    const auto& items = strip->items();
    EXPECT_EQ(items[0]->txtTitle()->text(), "Glass Avenue");
    EXPECT_EQ(items[1]->txtTitle()->text(), "Nora Quill");
    EXPECT_FALSE(items[0]->isPlaying() || items[1]->isPlaying());
    click(items[1]->over());
    EXPECT_FALSE(items[0]->isPlaying());
    EXPECT_TRUE(items[1]->isPlaying());
    // Starting card 0 must also clear the mark on card 1, which gets no click of its own here.
    click(items[0]->over());
    EXPECT_TRUE(items[0]->isPlaying());
    EXPECT_FALSE(items[1]->isPlaying());
    click(items[0]->over());
    EXPECT_FALSE(items[0]->isPlaying() || items[1]->isPlaying());
}

TEST_F(TrackPreviewScrollerTest, DisposeEmptiesTheStrip) {
    setup(3);
    // This copy outlives the strip's list, so the card can still be asked whether it let go of its
    // question.
    auto first = strip->items()[0];
    strip->dispose();
    EXPECT_TRUE(strip->items().empty());
    EXPECT_EQ(strip->containerItems()->numChildren(), 0);
    EXPECT_FALSE(first->data());
}

}  // namespace
}  // namespace velto
