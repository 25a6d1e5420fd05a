// A private game against the development server: the client's real connection and its game
// screen on a headless stage, the host driven by pointer and key events, and a second player
// that is a plain real-time client joining by the game's code.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classes/ExtensionMessage.h"
#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/StreamPlayer.h"
#include "classes/StreamTrack.h"
#include "classes/popup/PopupManager.h"
#include "music/SoundLoader.h"
#include "platform/core/FramePumps.h"
#include "platform/display/PointerInput.h"
#include "platform/input/Keyboard.h"
#include "platform/net/WallTimers.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/render/HeadlessHost.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManager.h"
#include "support/DevServerTest.h"
#include "utils/BackKeyStack.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/game/AbuseList.h"
#include "view/game/AnimLevelUp.h"
#include "view/game/GameView.h"
#include "view/game/TrackPreview.h"
#include "view/popup/PopupStartPrivateGame.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

constexpr double ME = 1234;
constexpr double ANN = 2002;

class PrivateGameE2ETest : public test::DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        control(rt::Value::object({{"gameMode", "scripted"}}));
        openChannels();
        rt::SoundManager::resetShared();
        addSession("E2E-BOB", ME);
        addSession("E2E-ANN", ANN);
        loadConfig();
        LocalStorage::setGlobalOption("authKey", "E2E-BOB");
        auto player = Player::create();
        player->AMFUserId = static_cast<std::int32_t>(ME);
        player->_pseudo = "1234Bob";
        player->level = 7;
        player->stats = rt::Value::object({{"nbPrivateGamesCreated", 2}});
        Player::setMe(player);

        static bool loaded = false;
        if (!loaded) {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            loaded = true;
        }
        std::ifstream in(std::string(VELTO_DATA_DIR) + "/texts/en/texts.xml");
        std::stringstream text;
        text << in.rdbuf();
        Texts::setLang("en");
        Texts::processFile("texts.xml", text.str());
        host = std::make_unique<rt::HeadlessHost>(800, 480);
        popups = rt::Sprite::create();
        popups->setPosition(400, 240);
        PopupManager::setLayer(popups);
    }
    void TearDown() override {
        listening.clear();
        if (view) {
            view->dispose();
        }
        view.reset();
        game.reset();
        peer.reset();
        if (ui) {
            ui->dispose();
            ui.reset();
        }
        PopupManager::reset();
        BackKeyStack::clear();
        host.reset();
        rt::Tweener::reset();
        DevServerTest::TearDown();
        rt::SoundManager::resetShared();
    }

    // A frame that stands still on the clock: the sockets are waited on briefly, then the
    // pumps, the update, tweens and a drawing of the stage.
    void step() override { frame(0); }
    void frame(double ms) {
        std::vector<pollfd> fds;
        for (rt::RealtimeClient* c : {SFSGame::sfs(), peer.get()}) {
            if (c && c->nativeHandle() >= 0) {
                fds.push_back({c->nativeHandle(), POLLIN, 0});
            }
        }
        poll(fds.data(), fds.size(), 5);
        transport.pump(0);
        clock.advance(ms);
        rt::WallTimers::run();
        rt::FramePumps::runAll();
        SoundLoader::settle();
        Updater::update();
        rt::Tweener::update(clock.now());
        rt::SoundManager::shared().update(clock.now());
        if (host) {
            host->step();
        }
    }
    void wait(double ms) {
        for (; ms > 0; ms -= 50) {
            frame(50);
        }
    }
    // A press and release at the middle of an object, which must be what the pointer reaches.
    void tap(const rt::DisplayObjectPtr& target) {
        ASSERT_TRUE(target);
        rt::Stage& stage = host->stage();
        rt::Rect r = target->getBounds(&stage);
        double x = r.x + r.width / 2, y = r.y + r.height / 2;
        rt::DisplayObjectPtr hit = rt::PointerInput::targetAt(stage, x, y);
        bool reaches = false;
        for (const rt::DisplayObject* o = hit.get(); o; o = o->parent()) {
            reaches = reaches || o == target.get();
        }
        ASSERT_TRUE(reaches) << target->name() << " is covered at " << x << "," << y;
        stage.pointerMove(x, y);
        stage.pointerDown(x, y);
        step();
        stage.pointerUp(x, y);
        step();
    }
    void key(std::uint32_t code) {
        host->stage().keyDown(code);
        host->stage().keyUp(code);
        step();
    }
    void typeText(const std::string& text) {
        for (char c : text) {
            auto code = static_cast<std::uint32_t>(c);
            host->stage().keyDown(code, code);
            host->stage().textInput(std::string(1, c));
            host->stage().keyUp(code, code);
        }
        step();
    }
    template <class T>
    std::shared_ptr<T> openPopup(const std::string& id) {
        for (const auto& c : PopupManager::openContainers()) {
            if (c->popup() && c->popup()->name == id) {
                return std::dynamic_pointer_cast<T>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }
    rt::Value controlReply(const std::string& json) {
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Post("/__control", json, "application/json");
        return res ? rt::Value::parseJson(res->body).value_or(rt::Value()) : rt::Value();
    }

    // The second player: a plain real-time client in the game zone.
    void peerJoins(const std::string& code) {
        peer = std::make_unique<rt::RealtimeClient>();
        bool in = false;
        peer->onLogin.add([&in](bool ok, const std::string&) { in = ok; });
        peer->onConnection.add([this](bool ok, const std::string&) {
            if (ok) {
                peer->login("veltora", "2002#$$#2002Ann#$$#N",
                            R"({"mobile":false,"level":4,"authKey":"E2E-ANN"})");
            }
        });
        peer->onExtensionResponse.add(
            [this](const std::string&, const rt::Value& data, rt::XtProtocol protocol) {
                ExtensionMessage m = ExtensionMessage::read(data, protocol);
                peerGot.emplace_back(m.command, m.params);
            });
        peer->connect("127.0.0.1", Config::getInt("SFS_PORT"));
        ASSERT_TRUE(runUntil([&] { return in; })) << "the second player's login";
        peerSends("joinPrivate", rt::Value::object({{"privateId", code}}));
    }
    void peerSends(const std::string& command, const rt::Value& params) {
        ASSERT_TRUE(peer->sendXtMessage("veltora", command, params, rt::XtProtocol::Json));
    }
    const rt::Value* peerSaw(const std::string& command, const std::string& text = "") const {
        for (const auto& [name, params] : peerGot) {
            if (name == command && (text.empty() || params["message"].toString() == text)) {
                return &params;
            }
        }
        return nullptr;
    }

    std::string shot(const std::string& name) {
        host->step();
        std::string path = "/tmp/velto-private-" + name + ".png";
        host->writePng(path);
        return path;
    }
    // One step of the scripted game on the server, answered by "devStepped".
    void directorStep() {
        int before = steps;
        SFSGame::sendCommand("devStep", rt::Value::object());
        ASSERT_TRUE(runUntil([&] { return steps > before; })) << "the director did not answer";
    }
    // The server in debug mode tells the host the open question's answer.
    std::string hostRightAnswer() {
        debugAnswer.clear();
        SFSGame::sendCommand("getCorrectAnswer");
        EXPECT_TRUE(runUntil([&] { return !debugAnswer.empty(); }));
        return debugAnswer;
    }

    // The host creates a private game; the board shows its code, and the second player joins
    // by it. Returns the code.
    std::string hostAndSeeAnnJoin() {
        listening.emplace_back(SFSGame::onGameJoined().add([this] {
            if (game) {
                return;
            }
            game = std::make_unique<LiveGame>(request, SFSGame::connection());
            game->onMessageReceived.add([this](const std::string& text, const PlayerPtr& who,
                                               std::optional<double>, const std::string& type) {
                if (who) {
                    desksSaid.push_back(who->pseudo() + ": " + text);
                }
                if (type == "DEBUG") {
                    debugAnswer = text;
                }
            });
            game->onQuestionInit.add([this] { ++questionInits; });
            game->onQuestionStart.add([this] { ++questionStarts; });
            // The announcement of a round's first question runs on the client's clock.
            game->onCountdown.add([this](double ms) { countdownEnd = clock.now() + ms; });
            game->onAnswerResult.add([this](const AnswerResult&) { ++judged; });
            view = GameView::create(game.get());
            view->setX(400);
            view->setY(240);
            host->stage().addChild(view);
            host->stage().addChild(popups);
        }));
        listening.emplace_back(
            SFSGame::onCommandReceived().add([this](const std::string& command, const rt::Value&) {
                steps += command == "devStepped";
            }));

        SFSGame::createPrivate(request);
        EXPECT_TRUE(runUntil([&] { return view != nullptr; })) << "no private game";
        if (!view) {
            return {};
        }
        directorStep();  // the game's set-up
        EXPECT_TRUE(runUntil([&] { return !game->gameCode().empty(); }));
        const std::string code = game->gameCode();
        wait(1200);
        auto& board = *view->masterBoard();
        EXPECT_TRUE(board.visible()) << "the host sees the board";
        EXPECT_EQ(board.txtCode()->text(), code);
        EXPECT_EQ(board.control("btnStart")->alpha(), 0) << "alone, the host cannot start";
        EXPECT_EQ(board.control("btnPublic")->alpha(), 1);

        // A second player joins by the code; the host's start button comes alive.
        peerJoins(code);
        EXPECT_TRUE(runUntil([&] {
            return view->getPupitreView(static_cast<int>(ANN)) != nullptr;
        })) << "the host never saw the second player";
        wait(1200);
        EXPECT_EQ(board.control("btnStart")->alpha(), 1);
        EXPECT_TRUE(runUntil([&] { return peerSaw("initGame") != nullptr; }));
        return code;
    }
    // The start, confirmed, and the game runs to its first round.
    void startTheGame() {
        ASSERT_TRUE(view);
        tap(view->masterBoard()->control("btnStart"));
        wait(500);
        auto start = openPopup<PopupStartPrivateGame>("popup_confirm_start_private");
        ASSERT_TRUE(start);
        tap(start->btnPlay());
        wait(500);
        for (int i = 0; i < 8 && game->round() == 0; ++i) {
            directorStep();
        }
        ASSERT_TRUE(runUntil([&] { return game->round() == 1; })) << "the game did not start";
    }

    GameData request;
    std::vector<rt::ScopedConnection> listening;
    std::vector<std::string> desksSaid;
    std::string debugAnswer;
    int steps = 0, judged = 0, questionInits = 0, questionStarts = 0;
    double countdownEnd = 0;
    std::shared_ptr<Interface> ui;
    std::unique_ptr<rt::HeadlessHost> host;
    std::shared_ptr<rt::Sprite> popups;
    std::unique_ptr<LiveGame> game;
    std::shared_ptr<GameView> view;
    std::unique_ptr<rt::RealtimeClient> peer;
    std::vector<std::pair<std::string, rt::Value>> peerGot;
};

TEST_F(PrivateGameE2ETest, TheHostStartsAPrivateGameChatsAndReportsAPlayer) {
    const std::string code = hostAndSeeAnnJoin();
    auto& board = *view->masterBoard();

    // Chat both ways: the host types and presses Enter; the second player answers.
    key(rt::Keyboard::TAB);
    EXPECT_EQ(host->stage().focus(), view->chatBox()->txtInput());
    typeText("hello Ann");
    key(rt::Keyboard::ENTER);
    ASSERT_TRUE(runUntil([&] { return peerSaw("messageReceived", "hello Ann") != nullptr; }));
    EXPECT_EQ((*peerSaw("messageReceived", "hello Ann"))["sender"].toNumber(), ME);
    wait(1200);
    tap(view->chatBox()->emotionButton("clap"));
    ASSERT_TRUE(runUntil([&] { return peerSaw("messageReceived", "[clap]") != nullptr; }));
    peerSends("chat", rt::Value::object({{"text", "[happy] hi Bob"}}));
    ASSERT_TRUE(runUntil([&] {
        return std::find(desksSaid.begin(), desksSaid.end(), "Ann: [happy] hi Bob") !=
               desksSaid.end();
    }));
    wait(300);
    shot("chat");

    // The host reports Ann: the abuse button, her row, then yes.
    tap(view->chatBox()->btnAbuse());
    auto& list = *view->chatBox()->abuseList();
    ASSERT_TRUE(list.visible());
    ASSERT_EQ(list.rowPlayer(1)->AMFUserId, ANN);
    tap(list.row(1));
    wait(500);
    auto confirm = openPopup<PopupYesNo>(AbuseList::POPUP_ID);
    ASSERT_TRUE(confirm);
    tap(confirm->btnYes());
    ASSERT_TRUE(runUntil([&] { return peerSaw("abuseWarning") != nullptr; }))
        << "the reported player is warned";
    rt::Value kept = controlReply(R"({"abuseReports":true})");
    ASSERT_EQ(kept["abuseReports"].size(), 1u);
    EXPECT_EQ(kept["abuseReports"][0]["reporterId"].toNumber(), ME);
    EXPECT_EQ(kept["abuseReports"][0]["suspectId"].toNumber(), ANN);
    wait(600);

    startTheGame();
    wait(1200);
    EXPECT_FALSE(board.visible()) << "the board leaves once the game has started";
    EXPECT_GE(game->getNbPlayers(), 2);
    EXPECT_FALSE(code.empty());
}

// Both players answer their way through rounds 1 and 2 past the bots, the host knocks Ann out
// in the duel, and the end panel levels the host up; a preview of the game's tracks then plays
// its extract again on a tap and stops on the next.
TEST_F(PrivateGameE2ETest, ThePrivateGameIsPlayedToTheEndPanelAndAPreviewIsReplayed) {
    control(rt::Value::object({{"gameDebug", true}}));
    // What the server's profile says of a new account: 120 points of experience, level 2.
    Player::me()->xp = 120;
    Player::me()->level = 2;
    hostAndSeeAnnJoin();
    // The application's layer over the game screen, centred on the screen as the application
    // places it: the header, the popups and the level-up.
    auto interfaceLayer = rt::Sprite::create();
    interfaceLayer->setPosition(400, 240);
    host->stage().addChild(interfaceLayer);
    ui = Interface::create(interfaceLayer);
    ui->init();
    PopupManager::setLayer(ui->container_popups());
    startTheGame();

    std::map<int, std::string> jingles;
    int rounds = 0;
    bool duelSeen = false;
    for (int turn = 0; turn < 800; ++turn) {
        LiveGame::State state = game->state();
        if (state == LiveGame::STATE_WIN || state == LiveGame::STATE_LOSE ||
            state == LiveGame::STATE_DISCONNECTED) {
            break;
        }
        if (game->round() > rounds) {
            rounds = game->round();
            auto jingle = view->jingleView();
            ASSERT_TRUE(jingle) << "round " << rounds << " opens without its jingle";
            jingles[rounds] = jingle->symbolName();
            EXPECT_TRUE(jingle->visible());
            wait(1000);
            shot("jingle" + std::to_string(rounds));
            continue;
        }
        if (!duelSeen && view->fightBar() && state == LiveGame::STATE_BUZZ_TIME) {
            duelSeen = true;
            shot("duel");
        }
        auto& extract = game->currentExtract();
        if (state == LiveGame::STATE_BUZZ_TIME && game->canBuzz() && extract &&
            extract->altAnswers.empty()) {
            // The host buzzes with the buzz key and types the answer into its field.
            wait(400);
            key(' ');
            ASSERT_TRUE(runUntil([&] { return game->state() == LiveGame::STATE_ANSWER_TIME; }))
                << "the buzz was not granted in round " << game->round();
            wait(100);
            ASSERT_EQ(host->stage().focus(), view->questionBox()->answerBox()->txtInput());
            std::string answer = hostRightAnswer();
            int before = judged;
            typeText(answer);
            key(rt::Keyboard::ENTER);
            ASSERT_TRUE(runUntil(
                [&] {
                    wait(50);
                    return judged > before;
                },
                100));
            continue;
        }
        if (state == LiveGame::STATE_SQUARE_TIME && !game->answerSent()) {
            // Both players choose the right title: Ann through her connection, the host by a
            // tap on its button.
            std::string answer = hostRightAnswer();
            int id = choiceIndex(*extract, answer);
            ASSERT_LT(id, 4);
            peerSends("answer",
                      rt::Value::object(
                          {{"answerId", id}, {"answerLabel", answer}, {"clientTime", 1200}}));
            wait(600);
            tap(view->questionBox()->squareAnswerBox()->button(id));
            ASSERT_TRUE(runUntil([&] { return game->answerSent(); }));
            continue;
        }
        if (questionInits > questionStarts && clock.now() < countdownEnd) {
            wait(250);
            continue;
        }
        directorStep();
    }

    ASSERT_EQ(game->state(), LiveGame::STATE_WIN);
    EXPECT_EQ(game->round(), 3);
    EXPECT_EQ(jingles, (std::map<int, std::string>{
                           {1, "mcJingleM1"}, {2, "mcJingleM2"}, {3, "mcJingleM3"}}));
    EXPECT_TRUE(view->fightBar()) << "the duel raised its bars";
    ASSERT_EQ(game->pupitres().size(), 2u) << "the duel was Bob against Ann";
    EXPECT_TRUE(game->getPupitre(static_cast<std::int32_t>(ANN))) << "Ann reached the duel";

    // The results: nine right answers, and experience across the threshold of 250.
    ASSERT_TRUE(game->rewards().has_value());
    const GameRewards& rewards = *game->rewards();
    EXPECT_TRUE(rewards.win);
    EXPECT_EQ(rewards.answers.newValue, 9);
    EXPECT_EQ(rewards.xp.old, 120);
    EXPECT_EQ(rewards.xp.newValue, 120 + 50 + 25 * 9 + 100);
    EXPECT_EQ(rewards.xp.floor, 100);
    EXPECT_EQ(rewards.xp.step, 250);
    EXPECT_EQ(rewards.xp.nbTokens, 1);
    ASSERT_TRUE(view->endGamePanel());
    EXPECT_FALSE(view->chatBox()->chatDisabled());

    // The experience gauge fills at 5 s; its level-up follows once it is full.
    wait(5000 + 1200);
    EXPECT_EQ(Player::me()->stats["nbKoGiven"].toNumber(), 1) << "the host knocked Ann out";
    std::shared_ptr<AnimLevelUp> levelUp;
    for (const auto& c : ui->container_popups()->children()) {
        levelUp = levelUp ? levelUp : std::dynamic_pointer_cast<AnimLevelUp>(c);
    }
    ASSERT_TRUE(levelUp) << "no level-up over the screen";
    EXPECT_EQ(levelUp->nextLevel(), 3);
    wait(2000);
    shot("levelup");
    tap(levelUp);
    EXPECT_FALSE(levelUp->parent()) << "a tap on the level-up takes it away";
    wait(3000);
    shot("endpanel");

    // The previews: one card per question; a tap on the first asks for its extract again and
    // plays it through the extract player, a tap on the second replaces it, and a second tap
    // on the same card stops it.
    auto& cards = view->trackScroller()->items();
    ASSERT_EQ(cards.size(), game->allExtracts().size());
    ASSERT_GE(cards.size(), 2u);
    auto& sink = rt::SoundManager::shared().sink();
    auto hears = [&](const std::shared_ptr<TrackPreview>& card) {
        std::size_t before = sink.audibleFrames();
        wait(1500);
        StreamTrack* track = StreamPlayer::currentTrack();
        EXPECT_TRUE(StreamPlayer::isPlaying());
        ASSERT_TRUE(track);
        EXPECT_EQ(track->data().extractId.toString(),
                  (*card->data()->extracts)[0].extractId.toString());
        EXPECT_FALSE(track && track->error().has_value()) << track->error().value_or("");
        EXPECT_GT(sink.audibleFrames() - before, std::size_t{rt::SoundData::RATE} / 2);
    };
    tap(cards[0]->over());
    hears(cards[0]);
    shot("previews");
    tap(cards[1]->over());
    hears(cards[1]);
    tap(cards[1]->over());
    wait(500);
    EXPECT_FALSE(StreamPlayer::isPlaying()) << "the second tap stops the preview";
    std::size_t quiet = sink.audibleFrames();
    wait(1000);
    EXPECT_EQ(sink.audibleFrames(), quiet);
}

}  // namespace
}  // namespace velto
