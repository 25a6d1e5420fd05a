#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Launcher.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistEntry.h"
#include "platform/device/SimulatedDevice.h"
#include "support/ApplicationTest.h"
#include "view/carousel/PlaylistView2.h"
#include "view/page/HomePage.h"
#include "view/popup/PopupPlaylists.h"

extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;

// Leaving the client as a player does, by ending the program: `velto` itself, on this test's
// store and server, must end with status 0 whatever is in flight when it stops (calls, sockets,
// timers, tweens), and under the sanitizers without a report.
class ExitE2ETest : public test::ApplicationTest {
  protected:
    // Runs the client program headless for `frames` frames; returns its wait status.
    int runClient(int frames) {
        std::string exe = VELTO_CLIENT_PATH;
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) {
                envText.emplace_back(*e);
            }
        }
        envText.push_back("XDG_DATA_HOME=" + folder.string());
        std::vector<char*> env;
        for (auto& e : envText) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        std::vector<std::string> argText{exe,
                                         "--headless",
                                         "--frames",
                                         std::to_string(frames),
                                         "--screenshot",
                                         (folder / "exit.png").string(),
                                         "--target-url",
                                         server.baseUrl()};
        std::vector<char*> argv;
        for (auto& a : argText) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
            ADD_FAILURE() << "cannot start " << exe;
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
    static bool exitedCleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // The application quits as `velto` quits it, then the engines run on for two seconds:
    // nothing still scheduled may reach an object that went with the application.
    void leaveAndRunOn() {
        Launcher::shutdown();
        app.reset();
        for (int i = 0; i < 60; ++i) {
            frame();
        }
    }
    // The moments a run stops at: while the first calls are out, while the page's own calls and
    // animations run, and once it has settled.
    static constexpr int STOPS[] = {5, 30, 90, 200};
};

// A fresh store stops on the login page, with the configuration and the first calls in flight.
TEST_F(ExitE2ETest, TheProgramEndsCleanlyFromTheLoginPage) {
    for (int frames : STOPS) {
        int status = runClient(frames);
        EXPECT_TRUE(exitedCleanly(status)) << "--frames " << frames << ": status " << status;
    }
}

// A store whose guest reached home logs in again at launch: each run stops on the way home or
// on the home page itself, three times at each moment.
TEST_F(ExitE2ETest, TheProgramEndsCleanlyFromTheHomePage) {
    rt::SimulatedDevice stored(folder.string() + "/velto-device");
    launchDevice = &stored;
    guestToHome();
    quit();
    for (int frames : STOPS) {
        for (int run = 0; run < 3; ++run) {
            int status = runClient(frames);
            EXPECT_TRUE(exitedCleanly(status))
                << "--frames " << frames << " run " << run << ": status " << status;
        }
    }
}

// The chooser just opened: its entry animation and the cards' pictures are in flight.
TEST_F(ExitE2ETest, LeavingFromTheChooserLeavesNothingRunning) {
    guestToHome();
    ASSERT_TRUE(openPlayChooser());
    leaveAndRunOn();
}

// A game joined from the chooser's card by a tap: the game socket, its timers and the game
// screen's tweens are live when the application goes.
TEST_F(ExitE2ETest, LeavingAGameInProgressLeavesNothingRunning) {
    guestToHome();
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    std::shared_ptr<PlaylistView2> card;
    for (const auto& c : chooser->cards()) {
        const std::string& type = c->data()->type;
        if (!card && (type == PlaylistEntry::OPENED || type == PlaylistEntry::FEATURED)) {
            card = c;
        }
    }
    ASSERT_TRUE(card) << "no card plays at once";
    tap(card->btnAction());
    passTheWayIn();
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    rest(30);
    leaveAndRunOn();
}

}  // namespace
}  // namespace velto
