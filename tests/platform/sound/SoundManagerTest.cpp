/*
 * Drives the sound manager with a hand-moved clock, so durations, loops, pauses and fades are
 * checked without waiting. The time reaches the sounds through update, so the fixture's advance
 * moves the clock first and then passes the new time on. The volume test pulls samples straight
 * from the mixer, which moves positions on without the clock. The last test builds its own manager
 * and reads what was mixed from the sink.
 */
#include "platform/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/sound/SilentMp3.h"

namespace {

// A constant stereo sound of `ms` milliseconds.
std::shared_ptr<rt::SoundData> tone(double ms, float level = 0.5f) {
    // 100 ms at 44100 Hz is 4410 frames, held as 8820 floats, left and right in turn; a part of a
    // frame is cut off.
    auto frames = static_cast<std::size_t>(ms * rt::SoundData::RATE / 1000);
    return std::make_shared<rt::SoundData>(std::vector<float>(frames * 2, level));
}

class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sounds.addSound("click", tone(100));
        sounds.addSound("music", tone(1000));
        // This first update sets the time from which later ones count, so the first advance covers
        // just its own milliseconds.
        sounds.update(clock.now());
    }
    void advance(double ms) {
        clock.advance(ms);
        sounds.update(clock.now());
    }

    // Declared before the manager, the clock is in place when the manager is built and outlives
    // it.
    rt::ScopedManualClock clock;
    rt::SoundManager sounds;
};

TEST_F(SoundManagerTest, PlaysAreCountedByNameLoadedOrNot) {
    sounds.play("click");
    sounds.play("click");
    rt::SoundInstance missing = sounds.play("over");
    // A name that is not loaded gives an empty handle that can still be asked and stopped, and the
    // play is counted.
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.isPlaying());
    missing.stop();  // harmless
    EXPECT_EQ(sounds.playCount("click"), 2);
    EXPECT_EQ(sounds.playCount("over"), 1);
    EXPECT_EQ(sounds.playCount("select"), 0);
    EXPECT_EQ(sounds.totalPlayCount(), 3);
    sounds.resetCounts();
    EXPECT_EQ(sounds.playCount("click"), 0);
}

TEST_F(SoundManagerTest, SilentSoundEndsAfterItsDurationAndReportsItOnce) {
    rt::SoundInstance s = sounds.play("click");
    int completed = 0;
    s.completed()->add([&] { ++completed; });
    advance(60);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(sounds.isPlaying("click"));
    EXPECT_NEAR(s.positionMs(), 60, 0.05);
    // 60 + 60 ms passes the 100 ms of the sound; the third step shows that completion is not
    // reported again.
    advance(60);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(sounds.isPlaying("click"));
    advance(60);
    EXPECT_EQ(completed, 1);
}

TEST_F(SoundManagerTest, LoopsPlayAgainAndEndlessLoopsUntilStopped) {
    // The last argument is the number of repeats: one repeat makes 200 ms, still running at 150
    // and over at 250.
    rt::SoundInstance twice = sounds.play("click", 1, 0, 1);
    rt::SoundInstance loop = sounds.playLoop("click");
    advance(150);
    EXPECT_TRUE(twice.isPlaying());
    advance(100);
    EXPECT_FALSE(twice.isPlaying());
    advance(5000);
    EXPECT_TRUE(loop.isPlaying());
    loop.stop();
    EXPECT_FALSE(loop.isPlaying());
}

TEST_F(SoundManagerTest, StartPositionShortensThePlay) {
    // Starting at 900 of 1000 ms leaves 100 ms, less than the 120 that pass.
    rt::SoundInstance s = sounds.play("music", 1, 900);
    advance(120);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundManagerTest, StopByNameAndStopAll) {
    rt::SoundInstance a = sounds.play("click");
    rt::SoundInstance b = sounds.playLoop("music");
    rt::SoundInstance c = sounds.playLoop("music");
    sounds.stop("music");
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying());
    EXPECT_FALSE(c.isPlaying());
    rt::SoundInstance d = sounds.playLoop("music");
    sounds.stopAll();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_FALSE(d.isPlaying());
    // A stop shows at once in the handles, but voices stay in the mixer until the next update
    // clears them.
    EXPECT_TRUE(sounds.mixer().voices().size() > 0);
    advance(16);
    EXPECT_TRUE(sounds.mixer().voices().empty());
}

TEST_F(SoundManagerTest, PauseAllHoldsEverySoundWhereItIs) {
    rt::SoundInstance s = sounds.play("click");
    advance(50);
    sounds.pauseAll();
    advance(10000);
    EXPECT_NEAR(s.positionMs(), 50, 0.05);
    sounds.resumeAll();
    // The 10 seconds held do not count: 50 + 40 ms is short of the sound's 100, and 20 more pass
    // it.
    advance(40);
    EXPECT_TRUE(s.isPlaying());
    advance(20);
    EXPECT_FALSE(s.isPlaying());

    rt::SoundInstance one = sounds.play("music");
    one.pause();
    EXPECT_TRUE(one.isPaused());
    advance(2000);
    one.resume();
    EXPECT_TRUE(one.isPlaying());
}

TEST_F(SoundManagerTest, VolumesAndMuteScaleTheMix) {
    rt::SoundInstance s = sounds.play("music", 0.5);
    sounds.setVolume(0.5);
    std::vector<float> out(64 * 2);
    sounds.mixer().mix(out.data(), 64);
    // Sample level, play volume and manager volume multiply: 0.5 * 0.5 * 0.5 = 0.125, up to the
    // right side of the 64th frame.
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(out[127], 0.125f);
    s.setVolume(1);
    sounds.mixer().mix(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    sounds.setMuted(true);
    double before = s.positionMs();
    sounds.mixer().mix(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_GT(s.positionMs(), before);  // a muted sound goes on silently
    sounds.setMuted(false);
    sounds.setVolume(1);
    sounds.play("music");
    sounds.play("music");
    sounds.mixer().mix(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 0.5 + 0.5 + 0.5 is clipped
}

TEST_F(SoundManagerTest, FadesFollowTheManagersTime) {
    rt::SoundInstance s = sounds.playLoop("music");
    // With true as the last argument the sound stops when the fade arrives. After 250 of 1000 ms
    // the volume is 1 - 0.25 = 0.75.
    s.fadeTo(0, 1000, true);
    advance(250);
    EXPECT_NEAR(s.volume(), 0.75, 1e-6);
    s.setVolume(1);  // setting the volume ends the fade
    advance(250);
    EXPECT_NEAR(s.volume(), 1, 1e-6);
    sounds.fadeTo("music", 0.2, 500, true);
    advance(500);
    EXPECT_NEAR(s.volume(), 0.2, 1e-6);
    EXPECT_FALSE(s.isPlaying());

    rt::SoundInstance in = sounds.playLoop("music", 0);
    in.fadeTo(1, 400);
    sounds.pauseAll();
    advance(1000);  // a held library holds its fades too
    EXPECT_NEAR(in.volume(), 0, 1e-6);
    sounds.resumeAll();
    advance(200);
    EXPECT_NEAR(in.volume(), 0.5, 1e-6);
    advance(400);
    EXPECT_NEAR(in.volume(), 1, 1e-6);
    EXPECT_TRUE(in.isPlaying());
}

TEST_F(SoundManagerTest, RemovedSoundStopsAndPlaysNoMore) {
    rt::SoundInstance s = sounds.playLoop("music");
    sounds.remove("music");
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(sounds.has("music"));
    EXPECT_FALSE(sounds.play("music"));
}

TEST_F(SoundManagerTest, Mp3FileLoadsUnderItsName) {
    auto dir = std::filesystem::temp_directory_path() / ("snd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "tick.mp3";
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // loaded.
    std::ofstream(path, std::ios::binary) << rt::test::silentMp3(10);
    std::string error;
    EXPECT_TRUE(sounds.loadMp3File("tick", path.string(), &error)) << error;
    EXPECT_TRUE(sounds.has("tick"));
    EXPECT_GT(sounds.sound("tick")->durationMs(), 100);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Without a device the mix goes to the sink as the time passes: sound and silence can be told.
TEST(SoundManagerSinkTest, WithoutDeviceWhatPlaysIsMixedIntoTheSink) {
    rt::ScopedManualClock clock;
    rt::SoundManager sounds;
    auto frames = static_cast<std::size_t>(rt::SoundData::RATE / 10);
    sounds.addSound("beep", std::make_shared<rt::SoundData>(std::vector<float>(frames * 2, 0.5f)));
    sounds.update(clock.now());
    clock.advance(100);
    sounds.update(clock.now());
    EXPECT_EQ(sounds.sink().frames(), frames);
    EXPECT_EQ(sounds.sink().audibleFrames(), 0u);
    sounds.play("beep", 0.5);
    clock.advance(200);
    sounds.update(clock.now());
    // Of the 200 ms mixed, the beep fills the first 100, so 4410 frames are audible; their peak is
    // 0.5 * 0.5.
    EXPECT_EQ(sounds.sink().audibleFrames(), frames);
    EXPECT_FLOAT_EQ(sounds.sink().peak(), 0.25f);
    sounds.setMuted(true);
    sounds.play("beep");
    clock.advance(200);
    sounds.update(clock.now());
    EXPECT_EQ(sounds.sink().audibleFrames(), frames) << "muted sounds are not heard";
}

}  // namespace
