// A whole live game against the development server's director, and two buddy connections
// meeting on its buddy server: the client's real connection classes over loopback TCP, with
// no screen, on a manual clock.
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
#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "support/DevServerTest.h"
#include "support/HostileLoop.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {
namespace {

constexpr double ME = 1234;
constexpr double ANN = 2002;

class LiveGameE2ETest : public test::DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        // Games run in scripted mode (each step of the director on request) and answer the debug
        // command.
        control(rt::Value::object({{"gameMode", "scripted"}, {"gameDebug", true}}));
        openChannels();

        addSession("E2E-BOB", ME);
        addSession("E2E-ANN", ANN);
        loadConfig();
        // The game login carries the player's session key.
        LocalStorage::setGlobalOption("authKey", "E2E-BOB");

        auto player = Player::create();
        player->AMFUserId = static_cast<std::int32_t>(ME);
        player->_pseudo = "1234Bob";
        player->level = 7;
        player->setGender("M");
        player->nbTokens = 5;
        player->stats = rt::Value::object({{"nbGamesWon", 4}, {"nbKoGiven", 1}});
        Player::setMe(player);
    }
    void TearDown() override {
        game.reset();
        peer.reset();
        DevServerTest::TearDown();
    }

    void loadConfig() {
        DevServerTest::loadConfig();
        ASSERT_GT(Config::getInt("SFS_PORT"), 0);
        ASSERT_GT(Config::getInt("SFS_BUDDY_PORT"), 0);
    }

    // Frames that stand still on the clock while the network works: each waits on the
    // real-time sockets (it wakes as soon as bytes come), then runs the pumps and the update.
    void step() override {
        std::vector<pollfd> fds;
        for (rt::RealtimeClient* c : {SFSGame::sfs(), SFSBuddy::client(), peer.get()}) {
            if (c && c->nativeHandle() >= 0) {
                fds.push_back({c->nativeHandle(), POLLIN, 0});
            }
        }
        poll(fds.data(), fds.size(), 5);
        transport.pump(0);
        rt::FramePumps::runAll();
        Updater::update();
    }
    // Time passes in display frames of 50 ms.
    void wait(double ms) {
        while (ms > 0) {
            double dt = std::min(50.0, ms);
            clock.advance(dt);
            ms -= dt;
            rt::FramePumps::runAll();
            Updater::update();
        }
    }

    // Joins a public game and plays it to the results, with a dropped link and a rejoin in
    // round 2, checking the game's course and outcome.
    void playAPublicGameToTheResults() {
        GameData request;
        int joins = 0, steps = 0, inits = 0, starts = 0, judged = 0;
        double countdownEnd = 0;
        std::string debugAnswer;
        std::vector<std::string> states, commands;
        rt::ScopedConnection joined = SFSGame::onGameJoined().add([&] {
            ++joins;
            if (!game) {
                game = std::make_unique<LiveGame>(request, SFSGame::connection());
                game->onStateChanged.add(
                    [&](LiveGame::State s) { states.emplace_back(LiveGame::stateName(s)); });
                game->onQuestionInit.add([&] { ++inits; });
                game->onQuestionStart.add([&] { ++starts; });
                // The announcement of a question runs on the client\'s clock before it starts.
                game->onCountdown.add([&](double ms) { countdownEnd = clock.now() + ms; });
                game->onAnswerResult.add([&](const AnswerResult&) { ++judged; });
                game->onMessageReceived.add([&](const std::string& text, const PlayerPtr&,
                                                std::optional<double>, const std::string& type) {
                    if (type == "DEBUG") {
                        debugAnswer = text;
                    }
                });
            }
        });
        rt::ScopedConnection seen =
            SFSGame::onCommandReceived().add([&](const std::string& command, const rt::Value&) {
                commands.push_back(command);
                steps += command == "devStepped";
            });
        std::string failure;
        rt::ScopedConnection failed = SFSGame::onConnectionFailed().add(
            [&](const std::string& reason, const rt::Value&) { failure = reason; });

        SFSGame::join(request);
        ASSERT_TRUE(runUntil([&] { return game != nullptr || !failure.empty(); })) << "no join";
        ASSERT_TRUE(failure.empty()) << failure;
        EXPECT_TRUE(SFSGame::loggedIn());

        auto step = [&] {
            int before = steps;
            SFSGame::sendCommand("devStep", rt::Value::object());
            ASSERT_TRUE(runUntil([&] { return steps > before; })) << "the director did not answer";
        };
        auto rightAnswer = [&] {
            debugAnswer.clear();
            SFSGame::sendCommand("getCorrectAnswer");
            EXPECT_TRUE(runUntil([&] { return !debugAnswer.empty(); }));
            return debugAnswer;
        };

        bool rejoined = false;
        for (int turn = 0; turn < 500; ++turn) {
            LiveGame::State state = game->state();
            if (state == LiveGame::STATE_WIN || state == LiveGame::STATE_LOSE ||
                state == LiveGame::STATE_DISCONNECTED) {
                break;
            }
            if (!rejoined && game->round() == 2 && state == LiveGame::STATE_BUZZ_TIME) {
                // The link drops in round 2: the live game asks for a rejoin of the same game.
                rejoined = true;
                int joinsBefore = joins;
                SFSGame::sfs()->disconnect();
                ASSERT_TRUE(runUntil([&] { return joins > joinsBefore; })) << "no rejoin";
                EXPECT_TRUE(SFSGame::loggedIn());
                EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME) << "nothing else changed";
                continue;
            }
            auto& extract = game->currentExtract();
            if (state == LiveGame::STATE_BUZZ_TIME && game->canBuzz() && extract &&
                extract->altAnswers.empty()) {
                wait(400);  // past MIN_BUZZ_TIME
                ASSERT_TRUE(game->buzz());
                ASSERT_TRUE(runUntil([&] { return game->state() == LiveGame::STATE_ANSWER_TIME; }))
                    << "buzz not granted in round " << game->round();
                int before = judged;
                game->answer(rightAnswer());
                ASSERT_TRUE(runUntil(
                    [&] {
                        wait(50);  // the local judgement shows 500 ms after it arrives
                        return judged > before;
                    },
                    100));
                continue;
            }
            if (state == LiveGame::STATE_SQUARE_TIME && !game->answerSent()) {
                std::string label = rightAnswer();
                int id = choiceIndex(*extract, label);
                ASSERT_LT(id, 4);
                game->answer(label, id);
                continue;
            }
            if (inits > starts && clock.now() < countdownEnd) {
                wait(250);  // the question's countdown
                continue;
            }
            step();
        }

        EXPECT_TRUE(rejoined);
        EXPECT_EQ(SFSGame::joinAction().command, "rejoin");
        ASSERT_EQ(game->state(), LiveGame::STATE_WIN);
        EXPECT_TRUE(game->hasWon());
        EXPECT_EQ(game->round(), 3);
        EXPECT_EQ(game->gameId(), 1);
        EXPECT_EQ(game->allExtracts().size(), 9u);
        EXPECT_EQ(game->correctAnswersCount(), 9);
        ASSERT_TRUE(game->rewards().has_value());
        EXPECT_TRUE(game->rewards()->win);
        EXPECT_EQ(game->rewards()->answers.newValue, 9);
        for (const char* s : {"init", "ready", "next_round", "buzz_time", "answer_time",
                              "square_time", "waiting_result", "reveal", "end_round", "qualif"}) {
            EXPECT_NE(std::find(states.begin(), states.end(), s), states.end()) << s;
        }
        ASSERT_EQ(game->pupitres().size(), 2u) << "the duel's two desks";
        EXPECT_EQ(game->myPupitre()->state(), Pupitre::STATE_QUALIFIED);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "setQualifiedList"), 3);

        game->closeGame("END", true);
        EXPECT_EQ(game->state(), LiveGame::STATE_CLOSED);
        EXPECT_EQ(LiveGame::instance(), nullptr);
    }

    std::unique_ptr<LiveGame> game;
    std::unique_ptr<rt::RealtimeClient> peer;
};

TEST_F(LiveGameE2ETest, APublicGameAgainstTheDirectorToTheResults) {
    playAPublicGameToTheResults();
}

// With the server out of debug mode a silent player sees the game go by on the bots' answers
// and the time-outs: the debug command gets no answer, and no command before a question's
// reveal holds its right answer (the four choices only name it among others).
TEST_F(LiveGameE2ETest, NothingBeforeTheRevealHoldsTheAnswerWithoutDebugMode) {
    control(rt::Value::object({{"gameDebug", false}}));
    GameData request;
    int steps = 0, inits = 0, starts = 0, reveals = 0;
    double countdownEnd = 0;
    bool debugAnswered = false;
    std::vector<std::pair<std::string, std::string>> sinceReveal;
    std::set<std::string> seen;
    rt::ScopedConnection joined = SFSGame::onGameJoined().add([&] {
        if (!game) {
            game = std::make_unique<LiveGame>(request, SFSGame::connection());
            game->onQuestionInit.add([&] { ++inits; });
            game->onQuestionStart.add([&] { ++starts; });
            // The announcement of a question runs on the client\'s clock before it starts.
            game->onCountdown.add([&](double ms) { countdownEnd = clock.now() + ms; });
            game->onMessageReceived.add(
                [&](const std::string&, const PlayerPtr&, std::optional<double>,
                    const std::string& type) { debugAnswered = debugAnswered || type == "DEBUG"; });
        }
    });
    rt::ScopedConnection heard =
        SFSGame::onCommandReceived().add([&](const std::string& command, const rt::Value& p) {
            steps += command == "devStepped";
            seen.insert(command == "setState" ? "setState " + p.toString() : command);
            if (command != "reveal") {
                sinceReveal.emplace_back(command, p.toJson());
                return;
            }
            ++reveals;
            std::string answer = p["correctAnswer"].toString();
            ASSERT_FALSE(answer.empty());
            for (const auto& [name, json] : sinceReveal) {
                if (name != "altAnswers" && name != "devStepped") {
                    EXPECT_EQ(json.find(answer), std::string::npos) << name << " " << json;
                    EXPECT_EQ(json.find("correctAnswerId"), std::string::npos) << name;
                }
            }
            sinceReveal.clear();
        });
    SFSGame::join(request);
    ASSERT_TRUE(runUntil([&] { return game != nullptr; })) << "no join";
    bool asked = false;
    for (int turn = 0; turn < 600; ++turn) {
        LiveGame::State state = game->state();
        if (state == LiveGame::STATE_WIN || state == LiveGame::STATE_LOSE) {
            break;
        }
        if (!asked && state == LiveGame::STATE_BUZZ_TIME) {
            asked = true;
            SFSGame::sendCommand("getCorrectAnswer");
        }
        if (inits > starts && clock.now() < countdownEnd) {
            wait(250);  // the question's countdown
            continue;
        }
        int before = steps;
        SFSGame::sendCommand("devStep", rt::Value::object());
        ASSERT_TRUE(runUntil([&] { return steps > before; })) << "the director did not answer";
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(debugAnswered);
    EXPECT_GE(reveals, 3);
    for (const char* c : {"startCountdown", "startQuestion", "startChrono", "pauseChrono",
                          "stopChrono", "setState inactive", "setState end_question", "setCharged",
                          "reveal", "setQualifiedList", "gameResult"}) {
        EXPECT_TRUE(seen.count(c)) << c;
    }
}

// One local peer keeps the game port full of sockets that never log in and holds HTTP workers
// with requests that never end: the configuration still loads and a whole game still plays.
TEST_F(LiveGameE2ETest, APublicGameStillPlaysWhileAHostilePeerPressesTheServer) {
    testsupport::HostileLoop hostile(server.port(), Config::getInt("SFS_PORT"), {});
    hostile.start();
    loadConfig();
    playAPublicGameToTheResults();
    hostile.stop();
    EXPECT_GE(hostile.opened(), 256 + 32);
}

TEST_F(LiveGameE2ETest, TwoBuddiesSeeEachOthersPresenceAndMessages) {
    // The buddy connection is one per process: the second player is the real-time client
    // speaking the same buddy commands.
    peer = std::make_unique<rt::RealtimeClient>();
    std::vector<rt::Value> peerGot;
    bool peerIn = false;
    peer->onLogin.add([&](bool ok, const std::string&) { peerIn = ok; });
    peer->onConnection.add([&](bool ok, const std::string&) {
        if (ok) {
            peer->login("qbell_user", "2002#$$#2002Ann",
                        SFSBuddy::loginPassword("2002#$$#2002Ann", "E2E-ANN"));
        }
    });
    peer->onExtensionResponse.add([&](const std::string&, const rt::Value& data, rt::XtProtocol) {
        peerGot.push_back(data);
    });
    auto peerSends = [&](std::vector<std::string> fields) {
        rt::Value params = rt::Value::array();
        for (auto& f : fields) {
            params.push(f);
        }
        ASSERT_TRUE(peer->sendXtMessage("qbell", "user", params, rt::XtProtocol::Str));
    };
    auto peerSaw = [&](const std::string& command) {
        for (const auto& d : peerGot) {
            if ((d.isArray() ? d[1] : d["_cmd"]).toString() == command) {
                return true;
            }
        }
        return false;
    };

    std::vector<std::string> messages;
    rt::ScopedConnection m = SFSBuddy::onUserMessageReceived().add(
        [&](double sender, const rt::Value& pseudo, const std::string& type, const rt::Value& p) {
            messages.push_back(rt::Value::numberToString(sender) + " " +
                               (pseudo.isNullish() ? "-" : pseudo.toString()) + " " + type + " " +
                               p.toJson());
        });
    double pingMs = -1;
    rt::ScopedConnection pc = SFSBuddy::onPingComplete().add([&](double ms) { pingMs = ms; });

    SFSBuddy::connect();
    ASSERT_TRUE(runUntil([] { return SFSBuddy::loggedIn(); })) << "buddy login";
    peer->connect("127.0.0.1", Config::getInt("SFS_BUDDY_PORT"));
    ASSERT_TRUE(runUntil([&] { return peerIn; }));

    // Ann asks; Bob accepts: they are buddies.
    peerSends({"buddyAdd", "1234"});
    ASSERT_TRUE(runUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "2002 Ann REQUEST []");
    ASSERT_TRUE(SFSBuddy::addBuddy(ANN));
    ASSERT_TRUE(runUntil([&] { return peerSaw("userMsg"); }));

    // Presence: Ann's status reaches Bob's buddy list.
    ASSERT_TRUE(SFSBuddy::getBuddies());
    ASSERT_TRUE(runUntil([] { return SFSBuddy::buddies().count(ANN) > 0; }));
    peerSends({"setStatus", "playing_1"});
    ASSERT_TRUE(runUntil([] {
        auto it = SFSBuddy::buddies().find(ANN);
        return it != SFSBuddy::buddies().end() && it->second.status == "playing_1";
    }));
    EXPECT_EQ(SFSBuddy::buddies()[ANN].lvl, 3);
    ASSERT_TRUE(SFSBuddy::setStatus("waiting"));
    ASSERT_TRUE(runUntil([&] { return peerSaw("friendAction"); }));

    // Messages both ways.
    ASSERT_TRUE(SFSBuddy::sendMessage(ANN, "INVITE", {rt::Value("K7Q2PX"), rt::Value("Dev Hits")}));
    ASSERT_TRUE(runUntil([&] {
        return std::count_if(peerGot.begin(), peerGot.end(), [](const rt::Value& d) {
                   return d.isArray() && d[1].toString() == "userMsg" &&
                          d[5].toString() == "INVITE";
               }) == 1;
    }));
    peerSends({"sendUserMsg", "1234", "INVITE_ACCEPT", "[0]"});
    ASSERT_TRUE(runUntil([&] { return messages.size() >= 2; }));
    EXPECT_EQ(messages[1], "2002 Ann INVITE_ACCEPT [0]");

    // The network probe's round trip.
    ASSERT_TRUE(SFSBuddy::ping());
    ASSERT_TRUE(runUntil([&] { return pingMs >= 0; }));

    // Ann leaves: Bob sees her go offline.
    peer->disconnect();
    ASSERT_TRUE(runUntil([] { return !SFSBuddy::buddies()[ANN].status.has_value(); }));
    EXPECT_EQ(SFSBuddy::buddies()[ANN].lvl, 99);
}

}  // namespace
}  // namespace velto
