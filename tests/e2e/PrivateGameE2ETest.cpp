// A private game against the development server: the client's real connection and its game
// screen on a headless stage, the host driven by pointer and key events, and a second player
// that is a plain real-time client joining by the game's code.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classes/ExtensionMessage.h"
#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "platform/core/FramePumps.h"
#include "platform/display/PointerInput.h"
#include "platform/input/Keyboard.h"
#include "platform/net/WallTimers.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/render/HeadlessHost.h"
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
#include "view/game/AbuseList.h"
#include "view/game/GameView.h"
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
        if (view) {
            view->dispose();
        }
        view.reset();
        game.reset();
        peer.reset();
        PopupManager::reset();
        BackKeyStack::clear();
        host.reset();
        rt::Tweener::reset();
        DevServerTest::TearDown();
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
        rt::FramePumps::runAll();
        Updater::update();
        rt::Tweener::update(clock.now());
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

    std::unique_ptr<rt::HeadlessHost> host;
    std::shared_ptr<rt::Sprite> popups;
    std::unique_ptr<LiveGame> game;
    std::shared_ptr<GameView> view;
    std::unique_ptr<rt::RealtimeClient> peer;
    std::vector<std::pair<std::string, rt::Value>> peerGot;
};

TEST_F(PrivateGameE2ETest, TheHostStartsAPrivateGameChatsAndReportsAPlayer) {
    GameData request;
    std::vector<std::string> desksSaid;
    rt::ScopedConnection joined = SFSGame::onGameJoined().add([&] {
        if (game) {
            return;
        }
        game = std::make_unique<LiveGame>(request, SFSGame::connection());
        game->onMessageReceived.add([&](const std::string& text, const PlayerPtr& who,
                                        std::optional<double>, const std::string&) {
            if (who) {
                desksSaid.push_back(who->pseudo() + ": " + text);
            }
        });
        view = GameView::create(game.get());
        view->setX(400);
        view->setY(240);
        host->stage().addChild(view);
        host->stage().addChild(popups);
    });
    int steps = 0;
    rt::ScopedConnection seen = SFSGame::onCommandReceived().add(
        [&](const std::string& command, const rt::Value&) { steps += command == "devStepped"; });
    auto directorStep = [&] {
        int before = steps;
        SFSGame::sendCommand("devStep", rt::Value::object());
        ASSERT_TRUE(runUntil([&] { return steps > before; })) << "the director did not answer";
    };

    SFSGame::createPrivate(request);
    ASSERT_TRUE(runUntil([&] { return view != nullptr; })) << "no private game";
    directorStep();  // the game's set-up
    ASSERT_TRUE(runUntil([&] { return !game->gameCode().empty(); }));
    const std::string code = game->gameCode();
    wait(1200);
    auto& board = *view->masterBoard();
    EXPECT_TRUE(board.visible()) << "the host sees the board";
    EXPECT_EQ(board.txtCode()->text(), code);
    EXPECT_EQ(board.control("btnStart")->alpha(), 0) << "alone, the host cannot start";
    EXPECT_EQ(board.control("btnPublic")->alpha(), 1);

    // A second player joins by the code; the host's start button comes alive.
    peerJoins(code);
    ASSERT_TRUE(runUntil([&] { return view->getPupitreView(static_cast<int>(ANN)) != nullptr; }))
        << "the host never saw the second player";
    wait(1200);
    EXPECT_EQ(board.control("btnStart")->alpha(), 1);
    ASSERT_TRUE(runUntil([&] { return peerSaw("initGame") != nullptr; }));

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

    // The start, confirmed, and the game plays on.
    tap(board.control("btnStart"));
    wait(500);
    auto start = openPopup<PopupStartPrivateGame>("popup_confirm_start_private");
    ASSERT_TRUE(start);
    tap(start->btnPlay());
    wait(500);
    for (int i = 0; i < 8 && game->round() == 0; ++i) {
        directorStep();
    }
    ASSERT_TRUE(runUntil([&] { return game->round() == 1; })) << "the game did not start";
    wait(1200);
    EXPECT_FALSE(board.visible()) << "the board leaves once the game has started";
    EXPECT_GE(game->getNbPlayers(), 2);
}

}  // namespace
}  // namespace velto
