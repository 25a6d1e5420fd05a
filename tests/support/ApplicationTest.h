#pragma once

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
#include "classes/SFSBuddy.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/PointerInput.h"
#include "platform/display/Stage.h"
#include "platform/input/Keyboard.h"
#include "platform/net/CurlTransport.h"
#include "platform/render/HeadlessHost.h"
#include "platform/store/PersistentStore.h"
#include "support/AppStatics.h"
#include "support/DevServerTest.h"
#include "utils/Log.h"
#include "utils/keyboard/VBoard.h"
#include "utils/keyboard/VKeyboard.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/page/Pages.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupTuto.h"
#include "view/popup/PopupYesNo.h"

namespace velto::test {

// The whole client in this process over a headless stage, against the development server, on
// the test's clock: launched as `velto` launches it, driven by pointer and key events on the
// stage. A run can end and the next one start on the same store and device.
class ApplicationTest : public DevServerTest {
  protected:
    void TearDown() override {
        quit();
        DevServerTest::TearDown();
    }

    // `beforeStart` runs once the application object exists, before it starts.
    void launch(const std::string& shell = "android", std::function<void(Main&)> beforeStart = {}) {
        Pages::registerAll();
        Launcher::Options o;
        o.shell = shell;
        o.dataDir = dataDir;
        o.devUrl = server.baseUrl();
        o.device = launchDevice ? launchDevice : &device;
        o.quit = [this] { ++quits; };
        o.beforeStart = std::move(beforeStart);
        app = Launcher::launch(host, o);
    }
    // The application quits: the store reaches the disk, nothing else is kept.
    void quit() {
        if (app) {
            Launcher::shutdown();
        }
        app.reset();
        resetAppStatics();
    }

    // One display frame: the sockets and HTTP get a few real ms, the clock one frame's time.
    virtual void frame() {
        std::vector<pollfd> fds;
        for (rt::RealtimeClient* c : {SFSGame::sfs(), SFSBuddy::client()}) {
            if (c && c->nativeHandle() >= 0) {
                fds.push_back({c->nativeHandle(), POLLIN, 0});
            }
        }
        if (!fds.empty()) {
            poll(fds.data(), fds.size(), 2);
        }
        transport.pump(5);
        clock.advance(1000.0 / 30);
        host.step(1);
    }
    bool runUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
        }
        return done();
    }

    // A press and release at the middle of an object (or of `face`, a part of it), as a finger
    // would; the object must be what the pointer reaches there.
    void tap(const rt::DisplayObjectPtr& target, const rt::DisplayObjectPtr& face = nullptr) {
        ASSERT_TRUE(target);
        rt::Stage& stage = host.stage();
        rt::Rect r = (face ? face : target)->getBounds(&stage);
        double x = r.x + r.width / 2, y = r.y + r.height / 2;
        rt::DisplayObjectPtr hit = rt::PointerInput::targetAt(stage, x, y);
        bool reaches = false;
        for (const rt::DisplayObject* o = hit.get(); o; o = o->parent()) {
            reaches = reaches || o == target.get();
        }
        ASSERT_TRUE(reaches) << target->name() << " is covered at " << x << "," << y << " by "
                             << (hit ? hit->name() + " in " +
                                           (hit->parent() ? hit->parent()->name() : "")
                                     : "nothing");
        stage.pointerMove(x, y);
        stage.pointerDown(x, y);
        frame();
        stage.pointerUp(x, y);
        frame();
    }
    // As a player types: on the on-screen keyboard when it is up, else on the hardware one.
    void typeText(const std::string& text) {
        for (char c : text) {
            if (VKeyboard::isActive()) {
                auto key = VKeyboard::instance()->board()->keyOf(std::string(1, c));
                ASSERT_TRUE(key) << c;
                tap(key);
                continue;
            }
            auto code = static_cast<std::uint32_t>(c);
            host.stage().keyDown(code, code);
            host.stage().textInput(std::string(1, c));
            host.stage().keyUp(code, code);
        }
    }
    // Ends typing: the on-screen keyboard's Enter when it is up (it covers the form), else the
    // form's own button.
    void confirmEntry(const rt::DisplayObjectPtr& button) {
        if (VKeyboard::isActive()) {
            tap(VKeyboard::instance()->board()->keyOf("#ENTER"));
        } else {
            tap(button);
        }
    }
    // Goes on past the network meter as a player on a fair or good network does, when it shows.
    void passNetworkCheck() {
        auto meter = popupOf<PopupNetwork>("popup_network");
        if (!meter) {
            return;
        }
        for (int i = 0; i < 20; ++i) {
            frame();
        }
        ASSERT_FALSE(meter->btnKo()->visible()) << "the network is too weak to play";
        if (meter->btnOk()->visible()) {
            tap(meter->btnOk());
            return;
        }
        tap(meter->btnWarning());
        ASSERT_TRUE(runUntil([] { return hasPopup("weak_connection"); }));
        for (int i = 0; i < 20; ++i) {
            frame();
        }
        tap(popupOf<PopupYesNo>("weak_connection")->btnYes());
    }
    // The network check and, on a first game, the nickname entry, answered as a player does.
    void passTheWayIn() {
        ASSERT_TRUE(runUntil([] {
            return hasPopup("popup_save_pseudo") || hasPopup("popup_network") ||
                   LiveGame::instance();
        })) << logTail();
        passNetworkCheck();
        ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo") || LiveGame::instance(); }))
            << logTail();
        if (auto entryPopup = popupOf<PopupSavePseudo>("popup_save_pseudo")) {
            for (int i = 0; i < 20; ++i) {
                frame();
            }
            // The field takes input when pressed.
            tap(entryPopup->txtPseudo());
            for (int i = 0; i < 10; ++i) {
                frame();
            }
            typeText("guesty");
            confirmEntry(entryPopup->btnOK());
        }
    }
    // The home page's play button, tapped on its face: a first game's tutorial pointer hangs
    // beside it.
    void tapPlay() {
        auto play = HomePage::instance()->btnSelectMode();
        tap(play, play->findChild<rt::DisplayObject>("bg"));
    }
    // The play button, then the play chooser once its cards are laid out.
    std::shared_ptr<PopupPlaylists> openPlayChooser() {
        tapPlay();
        EXPECT_TRUE(runUntil([] {
            auto chooser = popupOf<PopupPlaylists>("popup_gamemodes");
            return chooser && !chooser->cards().empty();
        })) << logTail();
        rest();
        return popupOf<PopupPlaylists>("popup_gamemodes");
    }
    // A fresh store's way home as a player takes it: the login page's guest button, the home
    // page with its ranking loaded (and `ready`, when given), then the welcome tutorial read.
    void guestToHome(const std::function<bool()>& ready = {}) {
        launch();
        ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
        ASSERT_TRUE(login);
        tap(login->findChild<rt::DisplayObject>("btnGuest"));
        ASSERT_TRUE(runUntil([&ready] {
            auto* home = HomePage::instance();
            return Navigation::currentPageName() == HomePage::NAME && home &&
                   home->rankingLoaded() && (!ready || ready());
        })) << Navigation::currentPageName()
            << logTail();
        passIntro();
    }
    // A few frames, so that the popups' entry animations end.
    void rest(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            frame();
        }
    }
    // The welcome tutorial of a first connection, read to its last page and closed by its play
    // button as a new player does; nothing when it does not come.
    void passIntro() {
        for (int i = 0; i < 30 && !hasPopup("popup_tuto_intro"); ++i) {
            frame();
        }
        auto tuto = popupOf<PopupTuto>("popup_tuto_intro");
        if (!tuto) {
            return;
        }
        for (int i = 0; i < 20; ++i) {
            frame();
        }
        while (tuto->btnNext()->visible()) {
            tap(tuto->btnNext());
        }
        tap(tuto->btnPlay());
        ASSERT_TRUE(runUntil([] { return !hasPopup("popup_tuto_intro"); }));
        for (int i = 0; i < 20; ++i) {
            frame();
        }
    }
    void back() {
        host.stage().keyDown(rt::Keyboard::BACK);
        host.stage().keyUp(rt::Keyboard::BACK);
    }

    // The popup open under that id and not already closing.
    static PopupContainer* shown(const std::string& id) {
        for (auto& c : PopupManager::openContainers()) {
            if (c->isOpened() && c->popup()->name == id) {
                return c.get();
            }
        }
        return nullptr;
    }
    static bool hasPopup(const std::string& id) { return shown(id) != nullptr; }
    template <class T>
    static std::shared_ptr<T> popupOf(const std::string& id) {
        auto* c = shown(id);
        return c ? std::dynamic_pointer_cast<T>(c->popup()->iPopup) : nullptr;
    }

    // The log's last lines, for a failure's message.
    static std::string logTail(std::size_t lines = 40) {
        std::string log = Log::bufferToString();
        std::size_t pos = log.size();
        for (std::size_t n = 0; n <= lines && pos != std::string::npos && pos > 0; ++n) {
            pos = log.rfind('\n', pos - 1);
        }
        return pos == std::string::npos ? log : log.substr(pos);
    }

    rt::HeadlessHost host;
    rt::SimulatedDevice device;
    // The device the next launch runs on, when not `device` (one that keeps its id in a folder).
    rt::SimulatedDevice* launchDevice = nullptr;
    std::shared_ptr<Main> app;
    int quits = 0;
    // The data folder the client reads (symbols, sounds); the server keeps its own.
    std::string dataDir = VELTO_DATA_DIR;
};

}  // namespace velto::test
