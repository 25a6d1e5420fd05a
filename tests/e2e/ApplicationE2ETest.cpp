#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Launcher.h"
#include "Main.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/Stage.h"
#include "platform/input/Keyboard.h"
#include "platform/input/PointerInput.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/DevServerProcess.h"
#include "support/RecordingServices.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/page/Pages.h"

namespace velto {
namespace {

// The application as `velto` runs it: its own launcher wiring, nothing installed by the test,
// against the development server, driven by pointer and key events on the stage.
class ApplicationE2ETest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "set VELTO_DEVSERVER to the development server";
        control(R"({"gameMode":"scripted"})");
        folder = std::filesystem::temp_directory_path() /
                 ("velto-e2e-app-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        rt::HttpTransport::install(&transport);
    }
    void TearDown() override {
        quit();
        rt::HttpTransport::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }

    void control(const std::string& json) {
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Post("/__control", json, "application/json");
        ASSERT_TRUE(res && res->status == 200) << json;
    }

    void launch() {
        if (!device) device = std::make_unique<rt::SimulatedDevice>();
        Pages::registerAll();
        Launcher::Options o;
        o.shell = "android";
        o.dataDir = VELTO_DATA_DIR;
        o.devUrl = server.baseUrl();
        o.device = device.get();
        o.quit = [] {};
        app = Launcher::launch(host, o);
    }
    // The application quits; only what it wrote to disk is left for the next launch.
    void quit() {
        if (!app) {
            return;
        }
        Launcher::shutdown();
        app.reset();
        SFSGame::reset();
        SFSBuddy::reset();
        PlaylistManager::reset();
        Navigation::reset();
        ServiceManager::reset();
        CallManager::reset();
        AssetManager::reset();
        Texts::resetForTests();
        Config::reset();
        Updater::reset();
        Device::reset();
        SocialAPI::reset();
        FriendsManager::resetForTests();
        RankingManager::reset();
        Player::resetForTests();
        KeyboardManager::reset();
        PopupManager::reset();
        Main::clearButtonBackHandlers();
        test::RecordingServices::uninstall();
        rt::WallTimers::reset();
        LocalStorage::close();
        //device.reset();
    }

    // One display frame: the network is given a moment (it wakes as soon as bytes come).
    void frame() {
        std::vector<pollfd> fds;
        for (rt::RealtimeClient* c : {SFSGame::sfs(), SFSBuddy::client()}) {
            if (c && c->nativeHandle() >= 0) {
                fds.push_back({c->nativeHandle(), POLLIN, 0});
            }
        }
        poll(fds.data(), fds.size(), 2);
        transport.pump(2);
        clock.advance(1000.0 / 30);
        host.step(1);
    }
    bool runUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
        }
        return done();
    }

    // A press and release at the middle of a named object, as a finger would; the object
    // must be what the pointer reaches there.
    void tap(const rt::DisplayObjectPtr& target) {
        ASSERT_TRUE(target);
        rt::Stage& stage = host.stage();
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
        frame();
        stage.pointerUp(x, y);
        frame();
    }

    // The last lines of the log, for a failure's message.
    static std::string tail(const std::string& log, std::size_t lines = 40) {
        std::size_t pos = log.size();
        for (std::size_t n = 0; n <= lines && pos != std::string::npos && pos > 0; ++n) {
            pos = log.rfind('\n', pos - 1);
        }
        return pos == std::string::npos ? log : log.substr(pos);
    }

    static bool atHome() {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded();
    }

    rt::ScopedManualClock clock;
    test::DevServerProcess server;
    rt::CurlTransport transport;
    rt::HeadlessHost host;
    std::unique_ptr<rt::SimulatedDevice> device;
    std::shared_ptr<Main> app;
    std::filesystem::path folder;
};

TEST_F(ApplicationE2ETest, AGuestPlaysAWholePublicGameAndComesBackHome) {
    // First launch: the login page, and the guest button by a tap.
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
    auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    ASSERT_TRUE(login);
    tap(login->findChild<rt::DisplayObject>("btnGuest"));
    ASSERT_TRUE(runUntil(atHome)) << Navigation::currentPageName();
    const int account = Player::me()->AMFUserId;
    ASSERT_GT(account, 0);
    quit();

    // Second launch on the same store and device: home at once, as the same account.
    launch();
    ASSERT_TRUE(runUntil(atHome)) << Navigation::currentPageName();
    EXPECT_EQ(Player::me()->AMFUserId, account);
    ASSERT_TRUE(runUntil([] { return Player::me()->nbTokens > 0; }));
    const int tokensBefore = Player::me()->nbTokens;

    // A play request on the catalogue's first playlist; from here on only the application.
    PlaylistManager::load();
    ASSERT_TRUE(runUntil([] { return PlaylistManager::playlists().has_value(); }));
    auto entry = PlaylistManager::findBestPlaylistData(PlaylistManager::playlists()->begin()->first);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(PlaylistManager::action(entry));
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
        << "the game server was not joined\n" << tail(Log::bufferToString());
    EXPECT_EQ(Navigation::currentPageName(), "game");
    LiveGame* game = LiveGame::instance();

    // The director plays the game step by step until it is over for the local player.
    std::vector<std::string> states;
    bool seated = false;
    rt::ScopedConnection seen = game->onStateChanged.add([&](const std::string& s) {
        states.push_back(s);
        seated = seated || game->myPupitre() != nullptr;
    });
    for (int turn = 0; turn < 400; ++turn) {
        const std::string& s = game->state();
        if (s == LiveGame::STATE_WIN || s == LiveGame::STATE_LOSE ||
            s == LiveGame::STATE_END_GAME) {
            break;
        }
        control(R"({"gameSteps":1})");
        for (int i = 0; i < 8; ++i) {
            frame();
        }
    }
    EXPECT_TRUE(seated) << "the local player was never seated";
    auto has = [&](const char* state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    EXPECT_TRUE(has(LiveGame::STATE_BUZZ_TIME));
    EXPECT_TRUE(has(LiveGame::STATE_REVEAL));
    EXPECT_TRUE(has(LiveGame::STATE_QUALIF)) << "a round went to its qualification";
    ASSERT_TRUE(game->isEnded()) << game->state() << "\n" << tail(Log::bufferToString());

    // The back key leaves the game; the home page reloads the profile.
    bool refreshed = false;
    rt::ScopedConnection updated = Player::updated().add([&] { refreshed = true; });
    host.stage().keyDown(rt::Keyboard::BACK);
    host.stage().keyUp(rt::Keyboard::BACK);
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }));
    EXPECT_FALSE(LiveGame::instance());
    ASSERT_TRUE(runUntil([&] { return refreshed; })) << "no profile reload after the game";
    EXPECT_EQ(Player::me()->AMFUserId, account);
    EXPECT_GE(Player::me()->nbTokens, 0);
    EXPECT_LE(Player::me()->nbTokens, tokensBefore);
}

}  // namespace
}  // namespace velto
