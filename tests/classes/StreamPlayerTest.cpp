/*
 * Runs the static StreamPlayer through whole playback sequences without a network or real time. A
 * test sets a list of extracts, answers the waiting requests by hand through the fake transport,
 * moves the manual clock, then checks the events, the current track, the recorded errors and the
 * requests. The first download starts as soon as a list is set, before play is called. The player,
 * loader, config and timers are shared static state, so the fixture resets them around each test.
 */
#include "classes/StreamPlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "classes/Player.h"
#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "platform/net/WallTimers.h"
#include "platform/sound/SoundManager.h"
#include "remoting/CallManager.h"
#include "support/FakeHttpService.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {
namespace {

std::string mp3Bytes() {
    std::ifstream in(std::string(VELTO_DATA_DIR) + "/sounds/action.mp3", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Long enough not to end during a test: MP3 frames decode one after another.
    std::string out;
    for (int i = 0; i < 200; ++i) {
        out += ss.str();
    }
    return out;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(std::string(VELTO_DATA_DIR) + path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Fills just the address and the id. The id also forms the key in errorsByExtract, so id 1 is
// looked up there as "e1".
ExtractSource source(const std::string& url, int id) {
    ExtractSource s;
    s.previewData = url;
    s.extractId = id;
    return s;
}

// The extract player over the real HTTP channel on a fake transport, on a manual clock.
class StreamPlayerTest : public ::testing::Test {
  protected:
    // The fake transport goes in first, so requests made from here on land in http.pending. Both
    // listeners keep a pointer to this fixture and record the order in which the player raises its
    // events.
    void SetUp() override {
        rt::HttpTransport::install(&http);
        rt::WallTimers::reset();
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        Log::reset();
        rt::SoundManager::resetShared();
        CallManager::reset();
        CallManager::setup(std::string("http://svc.test/"), 4, 10000);
        StreamPlayer::resetForTests();
        SoundLoader::reset();
        StreamPlayer::onPlayed().add([this] { events.push_back("onPlayed"); });
        StreamPlayer::onStopped().add([this] { events.push_back("onStopped"); });
    }
    // Two 10 ms rounds after the player and loader resets let leftover work run while the channel
    // and timers still stand. The transport is taken out last, before the http member it points to
    // is destroyed.
    void TearDown() override {
        StreamPlayer::resetForTests();
        SoundLoader::reset();
        advance(20);
        CallManager::reset();
        Config::reset();
        Updater::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(nullptr);
    }
    // Moves time in rounds of at most 10 ms, because one large jump would run the timers and the
    // sound update just once. The last round is cut to fit: 25 ms gives 10, 10 and 5, and zero
    // runs no round. The clock moves first, so everything run after it sees the new time.
    void advance(double ms) {
        for (double t = 0; t < ms; t += 10) {
            clock.advance(std::min(10.0, ms - t));
            rt::WallTimers::run();
            SoundLoader::settle();
            Updater::update();
            rt::SoundManager::shared().update(rt::Clock::current().now());
        }
    }
    // Matches on part of the url, so a host with a path or a service name alone is enough. It sees
    // what is in http.pending at this moment, not a full history.
    int requests(const std::string& path) const {
        int n = 0;
        for (const auto& s : http.pending) {
            n += s.request.url.find(path) != std::string::npos;
        }
        return n;
    }

    rt::ScopedManualClock clock{1'700'000'000'000.0};
    test::FakeHttpService http;
    std::vector<std::string> events;
};

TEST_F(StreamPlayerTest, PlaysAfterTheDownloadAndStopsWithFade) {
    StreamPlayer::setPlayList({source("http://cdn.test/a.mp3", 7)});
    advance(10);
    ASSERT_EQ(requests("cdn.test/a.mp3"), 1);
    // Playing counts from the call, not from the first sound: the flag and onPlayed are both set
    // while the download is still unanswered.
    StreamPlayer::play(0);
    EXPECT_TRUE(StreamPlayer::isPlaying());
    EXPECT_EQ(events, std::vector<std::string>{"onPlayed"});
    http.replyHttp("a.mp3", mp3Bytes());
    advance(10);
    EXPECT_EQ(requests("getmusic/getSpectrum"), 1);  // loading started
    EXPECT_EQ(rt::SoundManager::shared().playCount(StreamTrack::SOUND_NAME), 1);

    // The flag drops at once, but onStopped waits for the 500 ms fade: at 400 ms there is still
    // one event, at 600 ms there are two.
    StreamPlayer::stop(500);
    EXPECT_FALSE(StreamPlayer::isPlaying());
    advance(400);
    EXPECT_EQ(events.size(), 1u);  // still fading
    advance(200);
    EXPECT_EQ(events, (std::vector<std::string>{"onPlayed", "onStopped"}));
}

TEST_F(StreamPlayerTest, LoadTimeoutFailsTheTrackReportsOnceAndSkips) {
    Config::setValue("STREAM_LOAD_TIMEOUT", 8000);
    Player::me()->AMFUserId = 99;
    StreamSettings settings;
    StreamPlayer::setPlayList(
        {source("http://cdn.test/a.mp3", 1), source("http://cdn.test/b.mp3", 2)}, settings);
    StreamPlayer::play(0);
    // Stops 10 ms short of the 8000 ms limit, where the track must still be free of errors. The
    // next 20 ms pass the limit and reach 8010.
    advance(7990);
    EXPECT_FALSE(StreamPlayer::currentTrack()->error().has_value());
    advance(20);
    // The first failed and the second was taken.
    ASSERT_NE(StreamPlayer::currentTrack(), nullptr);
    EXPECT_EQ(StreamPlayer::currentTrack()->data().extractId.toInt(), 2);
    EXPECT_EQ(StreamPlayer::errorsByExtract()["e1"].toString(), "LOADING_TIMEOUT");
    // The index is checked before it is used on http.pending, since a negative one means that
    // nothing was found.
    int i = http.findRequest("getmusic/setExtractError");
    ASSERT_GE(i, 0);
    auto fields = test::FakeHttpService::formFields(http.pending[i].request.body);
    EXPECT_EQ(fields["extractId"].toString(), "1");
    EXPECT_EQ(fields["userId"].toString(), "99");
    EXPECT_EQ(fields["mode"].toString(), "3");
    EXPECT_EQ(fields["error"].toString(), "LOADING_TIMEOUT");
    EXPECT_EQ(fields["platform"].toString(), "FACEBOOK");

    // The same extract failing again in another list sends nothing more.
    StreamPlayer::setPlayList({source("http://cdn.test/a.mp3", 1)});
    StreamPlayer::play(0);
    advance(8010);
    // The first report was never answered and so is still pending. A count of 1 therefore shows
    // that the second timeout added none.
    EXPECT_EQ(requests("getmusic/setExtractError"), 1);
    // The last failed track stays current.
    ASSERT_NE(StreamPlayer::currentTrack(), nullptr);
}

TEST_F(StreamPlayerTest, ClearOnSuccessDropsTheOtherSourcesWhenLoadingStarts) {
    StreamSettings settings;
    settings.clearOnSuccess = true;
    StreamPlayer::setPlayList(
        {source("http://cdn.test/a.mp3", 1), source("http://cdn.test/b.mp3", 2),
         source("http://cdn.test/c.mp3", 3)},
        settings);
    // Three sources were given, but the first is taken for loading at once, which leaves two. No
    // play call is needed for that, nor for the clearing below.
    EXPECT_EQ(StreamPlayer::remainingSources(), 2u);
    http.replyHttp("a.mp3", mp3Bytes());
    advance(10);
    EXPECT_EQ(StreamPlayer::remainingSources(), 0u);
}

TEST_F(StreamPlayerTest, DownloadFailureIsReportedAndAnM4aExtractPlays) {
    StreamPlayer::setPlayList(
        {source("http://cdn.test/a.mp3", 1), source("http://cdn.test/b.m4a", 2)});
    StreamPlayer::play(0);
    // The single play call above carries over the skip: once the first source fails, the second
    // starts by itself when its bytes arrive.
    http.replyHttp("a.mp3", "", 500);
    advance(10);
    EXPECT_TRUE(StreamPlayer::errorsByExtract()["e1"].isString());
    ASSERT_NE(StreamPlayer::currentTrack(), nullptr);
    EXPECT_EQ(StreamPlayer::currentTrack()->mode(), StreamPlayer::MODE_STREAM);
    http.replyHttp("b.m4a", fileBytes("/extracts/9001.m4a"));
    advance(100);
    EXPECT_FALSE(StreamPlayer::currentTrack()->error().has_value());
    EXPECT_TRUE(StreamPlayer::errorsByExtract()["e2"].isUndefined());
    EXPECT_EQ(rt::SoundManager::shared().playCount(StreamTrack::M4A_SOUND_NAME), 1);
    // The position moves with the manual clock, so a value above zero after 100 ms shows that the
    // decoded sound is really advancing.
    EXPECT_GT(StreamPlayer::currentTrack()->positionMs(), 0);
}

TEST_F(StreamPlayerTest, DamagedOrTruncatedExtractsAreReportedOnceAndSkipped) {
    std::string m4a = fileBytes("/extracts/9001.m4a");
    std::string mp3 = fileBytes("/extracts/9002.mp3");
    struct Case {
        const char* url;
        std::string body;
        const char* error;
    };
    // Each kind of file is tried twice: 20000 equal bytes that hold no audio at all, and the first
    // third of a real extract, which is recognised but incomplete. The two must give different
    // errors.
    const Case cases[] = {
        {"http://cdn.test/noise.m4a", std::string(20000, '\x5a'), "not an M4A file"},
        {"http://cdn.test/cut.m4a", m4a.substr(0, m4a.size() / 3), "truncated M4A file"},
        {"http://cdn.test/noise.mp3", std::string(20000, '\x5a'), "no MP3 audio"},
        {"http://cdn.test/cut.mp3", mp3.substr(0, mp3.size() / 3), "truncated MP3 file"},
    };
    int id = 100;
    for (const Case& c : cases) {
        // Gives every case its own id, 101 to 104, because an extract that has already failed is
        // not reported again and its error would share a key.
        ++id;
        StreamPlayer::setPlayList({source(c.url, id), source("http://cdn.test/next.mp3", 999)});
        StreamPlayer::play(0);
        std::string path = std::string(c.url).substr(std::string("http://cdn.test/").size());
        http.replyHttp(path, c.body);
        advance(50);
        std::string key = "e" + std::to_string(id);
        EXPECT_NE(StreamPlayer::errorsByExtract()[key].toString().find(c.error), std::string::npos)
            << c.url << ": " << StreamPlayer::errorsByExtract()[key].toString();
        // Skipped: the next source is current.
        ASSERT_NE(StreamPlayer::currentTrack(), nullptr) << c.url;
        EXPECT_EQ(StreamPlayer::currentTrack()->data().extractId.toInt(), 999) << c.url;
    }
    // Each report waits for a loader of the channel; all four were made.
    EXPECT_EQ(StreamPlayer::errorsByExtract().asObject().size(), 4u);
}

TEST_F(StreamPlayerTest, AKindOfFileThisClientCannotPlayIsSkippedWithoutAReport) {
    StreamPlayer::setPlayList(
        {source("http://cdn.test/a.ogg?v=2", 1), source("http://cdn.test/b.mp3", 2)});
    StreamPlayer::play(0);
    advance(20);
    ASSERT_NE(StreamPlayer::currentTrack(), nullptr);
    EXPECT_EQ(StreamPlayer::currentTrack()->data().extractId.toInt(), 2);
    EXPECT_TRUE(StreamPlayer::errorsByExtract()["e1"].isUndefined());
    // The source is passed over before any download, so there is neither a request nor an error
    // entry for it.
    EXPECT_EQ(requests("cdn.test/a.ogg"), 0);
    EXPECT_EQ(requests("getmusic/setExtractError"), 0);
    // The ending is read without regard to case and without the query. An address with no ending
    // counts as playable, and the dot in the host "x.y" is not taken for one.
    for (const char* url : {"http://x/a.mp3", "http://x/a.M4A?t=1", "http://x/a.mp4",
                            "http://x/stream?id=4", "http://x.y/play"}) {
        EXPECT_TRUE(StreamTrack::playable(url)) << url;
    }
    // The query or fragment is cut off before the ending is read, so "a.flac?x=1.mp3" is judged as
    // flac.
    for (const char* url : {"http://x/a.ogg", "http://x/a.wav#t", "http://x/a.flac?x=1.mp3"}) {
        EXPECT_FALSE(StreamTrack::playable(url)) << url;
    }
}

TEST_F(StreamPlayerTest, ModeFollowsExtensionAndDevice) {
    struct Case {
        const char* url;
        bool mobile;
        bool simulator;
        int mode;
    };
    // An address ending in m4a, in either case, gives MODE_AAC on a mobile device that is not a
    // simulator, otherwise MODE_STREAM. Anything else gives MODE_MP3. Here the whole string is
    // compared, unlike in playable: a query after m4a leads to MODE_MP3, while a bare "m4a"
    // without a dot still matches.
    const Case cases[] = {
        {"http://x/a.m4a", true, false, StreamPlayer::MODE_AAC},
        {"http://x/a.M4A", false, false, StreamPlayer::MODE_STREAM},
        {"http://x/a.m4a", true, true, StreamPlayer::MODE_STREAM},
        {"http://x/a.mp3", true, false, StreamPlayer::MODE_MP3},
        {"http://x/a.m4a?x=1", false, false, StreamPlayer::MODE_MP3},
        {"m4a", false, false, StreamPlayer::MODE_STREAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StreamTrack::modeFor(c.url, c.mobile, c.simulator), c.mode) << c.url;
    }
}

TEST_F(StreamPlayerTest, MissingListPlaysNothingAndResetIsSilent) {
    StreamPlayer::setPlayList(rt::Value());
    StreamPlayer::play();
    EXPECT_EQ(StreamPlayer::currentTrack(), nullptr);
    EXPECT_FALSE(StreamPlayer::isPlaying());

    StreamPlayer::setPlayList({source("http://cdn.test/a.mp3", 1)});
    StreamPlayer::play(0);
    StreamPlayer::reset();
    advance(10);
    // The one onPlayed comes from the second play, so playing without a list raised nothing. The
    // reset adds no onStopped and leaves the playing flag set.
    EXPECT_EQ(events, std::vector<std::string>{"onPlayed"});
    EXPECT_TRUE(StreamPlayer::isPlaying());
}

}  // namespace
}  // namespace velto
