// A whole live game against the development server's director with the extract player doing
// what the question box asks of it: every question's extract streams from the server, is heard
// (in the sound library's sink) while players may buzz, and its spectrum moves the visualiser.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/StreamPlayer.h"
#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/sound/SoundManager.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "support/DevServerTest.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// One id stands for the user on both sides: the server's session is registered under it, and the
// local player carries it cast to a 32-bit integer.
constexpr double ME = 1234;

// Drives the client without a display, on a clock that moves only when told. Time has two speeds
// here: step() lets sockets and pumps work while the clock stands still, and wait() moves the
// clock through display frames. Sound and countdowns need wait(); a reply from the server needs
// only step().
class GameMusicE2ETest : public test::DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        // Games run in scripted mode: each step of the director on request.
        control(rt::Value::object({{"gameMode", "scripted"}, {"gameDebug", true}}));
        openChannels();
        transport.attachToFramePumps();
        // The sound manager is shared by the whole process, so each test begins with a fresh one
        // and its count of audible frames owes nothing to an earlier test.
        rt::SoundManager::resetShared();
        addSession("E2E-BOB", ME);
        loadConfig();
        // Must be the key registered with addSession above, since this is how the server's session
        // and the local player are tied together.
        LocalStorage::setGlobalOption("authKey", "E2E-BOB");
        auto player = Player::create();
        player->AMFUserId = static_cast<std::int32_t>(ME);
        player->_pseudo = "1234Bob";
        player->level = 7;
        player->setGender("M");
        player->nbTokens = 5;
        Player::setMe(player);
    }
    void TearDown() override {
        // The game was built on the SFSGame connection, so it goes before the base class takes its
        // environment down.
        game.reset();
        DevServerTest::TearDown();
        rt::SoundManager::resetShared();
    }

    // One display frame of `ms`: the network, the decoding threads, the frame loop, the mixer.
    void frame(double ms) {
        // The clock moves first so that everything below sees the new time. The mixer comes last,
        // after decoded sounds have settled and the frame loop has had its chance to start or stop
        // a track.
        clock.advance(ms);
        rt::WallTimers::run();
        rt::FramePumps::runAll();
        SoundLoader::settle();
        Updater::update();
        rt::SoundManager::shared().update(clock.now());
    }
    void step() override {
        std::vector<pollfd> fds;
        // With no open connection the set stays empty and poll is just a 2 ms pause. The HTTP
        // transport's sockets are not in the set, so the timeout has to stay short for downloads
        // to be pumped.
        if (auto* c = SFSGame::sfs(); c && c->nativeHandle() >= 0) {
            fds.push_back({c->nativeHandle(), POLLIN, 0});
        }
        poll(fds.data(), fds.size(), 2);
        transport.pump(0);
        frame(0);
    }
    void wait(double ms) {
        // The last frame is cut to what remains: wait(50) runs frames of 20, 20 and 10 ms. Zero or
        // less runs none.
        for (; ms > 0; ms -= 20) {
            transport.pump(1);
            frame(std::min(20.0, ms));
        }
    }

    std::unique_ptr<LiveGame> game;
};

TEST_F(GameMusicE2ETest, EveryQuestionsExtractIsHeardAndItsSpectrumMoves) {
    GameData request;
    int inits = 0, starts = 0, judged = 0, steps = 0;
    double countdownEnd = 0;
    std::string debugAnswer;
    std::set<int> heard;  // the extract ids heard while the players could buzz or choose
    std::set<std::string> modes;
    std::vector<std::vector<double>> spectra;
    rt::ScopedConnection joined = SFSGame::onGameJoined().add([&] {
        // A later join signal keeps the existing game, with its handlers and counts.
        if (game) {
            return;
        }
        game = std::make_unique<LiveGame>(request, SFSGame::connection());
        // What the question box does with the extract player.
        game->onQuestionInit.add([&] {
            ++inits;
            // The playlist is set when the question is initialised, ahead of the play() call at
            // buzz or square time. A question without extracts leaves the player's list as it was.
            if (auto& e = game->currentExtract(); e && e->extracts) {
                StreamSettings settings;
                settings.clearOnSuccess = true;
                StreamPlayer::setPlayList(*e->extracts, settings);
            }
        });
        game->onQuestionStart.add([&] { ++starts; });
        // The announcement of a question runs on the client\'s clock before it starts.
        game->onCountdown.add([&](double ms) { countdownEnd = clock.now() + ms; });
        game->onStateChanged.add([&](LiveGame::State s) {
            if (s == LiveGame::STATE_BUZZ_TIME || s == LiveGame::STATE_SQUARE_TIME) {
                StreamPlayer::play();
            } else if (s == LiveGame::STATE_ANSWER_TIME) {
                StreamPlayer::stop(0);
            } else if (s == LiveGame::STATE_REVEAL) {
                StreamPlayer::stop(2000);
            }
        });
        game->onAnswerResult.add([&](const AnswerResult&) { ++judged; });
        game->onMessageReceived.add([&](const std::string& text, const PlayerPtr&,
                                        std::optional<double>, const std::string& type) {
            if (type == "DEBUG") {
                debugAnswer = text;
            }
        });
    });
    rt::ScopedConnection seen = SFSGame::onCommandReceived().add(
        [&](const std::string& command, const rt::Value&) { steps += command == "devStepped"; });
    SFSGame::join(request);
    ASSERT_TRUE(runUntil([&] { return game != nullptr; })) << "no join";

    auto step = [&] {
        // The count is taken before sending, so only a reply that arrives afterwards satisfies the
        // wait.
        int before = steps;
        SFSGame::sendCommand("devStep", rt::Value::object());
        ASSERT_TRUE(runUntil([&] { return steps > before; })) << "the director did not answer";
    };
    auto rightAnswer = [&] {
        // Cleared first, or the answer to the previous question would end the wait at once. The
        // reply comes as a DEBUG message, which relies on the gameDebug setting made in SetUp.
        debugAnswer.clear();
        SFSGame::sendCommand("getCorrectAnswer");
        EXPECT_TRUE(runUntil([&] { return !debugAnswer.empty(); }));
        return debugAnswer;
    };
    // A second and a half of the extract: what the sink hears and the spectrum frames seen.
    auto listen = [&] {
        auto& sink = rt::SoundManager::shared().sink();
        std::size_t before = sink.audibleFrames();
        std::vector<double> last;
        int moved = 0;
        // 75 frames of 20 ms make 1500 ms. The check below asks for more than RATE audible frames,
        // leaving room for the track to start.
        for (int i = 0; i < 75; ++i) {
            wait(20);
            if (auto& s = StreamPlayer::spectrum()) {
                // The first spectrum has nothing to be compared with, so 75 readings can give at
                // most 74 changes.
                moved += !last.empty() && *s != last;
                last = *s;
            }
        }
        StreamTrack* track = StreamPlayer::currentTrack();
        ASSERT_NE(track, nullptr);
        int id = track->data().extractId.toInt();
        EXPECT_FALSE(track->error().has_value()) << id << ": " << track->error().value_or("");
        EXPECT_GT(sink.audibleFrames() - before, std::size_t{rt::SoundData::RATE}) << id;
        EXPECT_GT(moved, 20) << "the spectrum of " << id << " stood still";
        if (!last.empty()) {
            spectra.push_back(last);
        }
        heard.insert(id);
        modes.insert(std::to_string(track->mode()));
    };

    // Each turn reads the state afresh and takes one action. The bound ends a game that never
    // finishes, which the check for a win then reports.
    for (int turn = 0; turn < 500; ++turn) {
        LiveGame::State state = game->state();
        if (state == LiveGame::STATE_WIN || state == LiveGame::STATE_LOSE ||
            state == LiveGame::STATE_DISCONNECTED) {
            break;
        }
        auto& extract = game->currentExtract();
        if (state == LiveGame::STATE_BUZZ_TIME && game->canBuzz() && extract &&
            extract->altAnswers.empty()) {
            // Listening comes before the buzz because entering answer time stops the player.
            listen();
            ASSERT_TRUE(game->buzz());
            ASSERT_TRUE(runUntil([&] { return game->state() == LiveGame::STATE_ANSWER_TIME; }));
            int before = judged;
            game->answer(rightAnswer());
            ASSERT_TRUE(runUntil(
                [&] {
                    // runUntil's own steps leave the clock still, but the judgement appears only
                    // after some clock time, so the condition itself moves it on by 50 ms per
                    // check.
                    wait(50);
                    return judged > before;
                },
                100));
            continue;
        }
        // Once the answer is sent the state can remain the same for some turns; those fall through
        // to the director's next step instead of answering twice.
        if (state == LiveGame::STATE_SQUARE_TIME && !game->answerSent()) {
            listen();
            std::string label = rightAnswer();
            int id = choiceIndex(*extract, label);
            ASSERT_LT(id, 4);
            game->answer(label, id);
            continue;
        }
        // More inits than starts means a question is announced but not begun. The director is not
        // stepped until the countdown has run out on the client's clock.
        if (inits > starts && clock.now() < countdownEnd) {
            wait(250);
            continue;
        }
        step();
    }
    ASSERT_EQ(game->state(), LiveGame::STATE_WIN);
    // Ids are held in a set, so an extract heard twice counts once and cannot make up for one that
    // was missed.
    EXPECT_EQ(heard.size(), game->allExtracts().size()) << "an extract was not heard";
    EXPECT_GE(heard.size(), 9u);
    EXPECT_TRUE(StreamPlayer::errorsByExtract().asObject().empty());
    // MP3 extracts taken over from their preload (mode 3) and M4A extracts streamed (mode 1).
    EXPECT_TRUE(modes.count("3"));
    EXPECT_TRUE(modes.count("1") || modes.count("2")) << "no M4A extract in this game";
    for (const auto& s : spectra) {
        EXPECT_EQ(s.size(), 24u);
    }
    game->closeGame("END", true);
}

}  // namespace
}  // namespace velto
