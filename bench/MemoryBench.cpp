// Resident memory of the whole client in this process, headless, against the development
// server, as a new player meets it: the login page, the home page after a guest login, and a
// public game once its screen is up. Targets: under 50 MiB at the login page, under 70 MiB at
// home and in a game. Each figure is printed beside its target with what makes it up: the
// anonymous and file-backed parts, the heap in use and the decoded sounds. Run it in a Release
// build (build-release/MemoryBench).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "music/SoundLoader.h"
#include "platform/sound/LibAv.h"
#include "platform/sound/SoundManager.h"
#include "support/ScriptedGameTest.h"
#include "view/page/GamePage.h"

namespace {

using namespace velto;

struct Rss {
    double total = 0, anon = 0, file = 0;  // MiB
};

Rss rssNow() {
    std::ifstream in("/proc/self/status");
    std::string line;
    Rss r;
    auto mib = [](const std::string& l) {
        std::istringstream s(l.substr(l.find(':') + 1));
        double kb = 0;
        s >> kb;
        return kb / 1024;
    };
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            r.total = mib(line);
        } else if (line.rfind("RssAnon:", 0) == 0) {
            r.anon = mib(line);
        } else if (line.rfind("RssFile:", 0) == 0) {
            r.file = mib(line);
        }
    }
    return r;
}

// The end-to-end driver of the tests, run once outside a test. The server's games advance a
// step at a time, as the end-to-end tests drive them, so that the way in does not hang on the
// server's real delays while the client's clock runs by frames.
class Run : public test::ScriptedGameTest {
  public:
    void TestBody() override {}
    bool begin() {
        if (!server.start()) {
            return false;
        }
        folder = std::filesystem::temp_directory_path() /
                 ("velto-bench-memory-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        test::resetAppStatics();
        rt::HttpTransport::install(&transport);
        control(R"({"gameMode":"scripted","botSkill":1})");
        return true;
    }
    void end() { TearDown(); }
    bool toLogin() {
        launch();
        return runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; });
    }
    bool toHome() {
        auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
        tap(login->findChild<rt::DisplayObject>("btnGuest"));
        bool home = runUntil([] {
            auto* page = HomePage::instance();
            return Navigation::currentPageName() == HomePage::NAME && page && page->rankingLoaded();
        });
        passIntro();
        return home;
    }
    bool toGame() {
        auto chooser = openPlayChooser();
        if (!chooser) {
            return false;
        }
        for (const auto& c : chooser->cards()) {
            const std::string& type = c->data()->type;
            if (type == PlaylistEntry::OPENED || type == PlaylistEntry::FEATURED) {
                tap(c->btnAction());
                break;
            }
        }
        passTheWayIn();
        bool in = runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); });
        // The screen seated and the first question's music playing.
        for (int step = 0; in && step < 200; ++step) {
            if (LiveGame::instance()->state() == LiveGame::STATE_BUZZ_TIME) {
                rest(60);
                return true;
            }
            directorStep();
            rest(7);
        }
        return false;
    }
    // Settles what start-up left decoding or loading, so that a figure is the steady one.
    void settle() {
        SoundLoader::settle();
        rest(90);
    }
};

void print(const char* where, double target) {
    Rss r = rssNow();
    struct mallinfo2 m = mallinfo2();
    std::printf(
        "RSS %-8s %6.1f MiB (target < %.0f MiB) %s   anonymous %.1f, files %.1f; heap in use "
        "%.1f, heap held %.1f, decoded sounds %.1f MiB; decoders %s\n",
        where, r.total, target, r.total < target ? "met" : "MISSED", r.anon, r.file,
        double(m.uordblks + m.hblkhd) / (1 << 20), double(m.arena + m.hblkhd) / (1 << 20),
        double(rt::SoundManager::shared().bytes()) / (1 << 20),
        rt::LibAv::decoderOpened() ? "opened" : "not opened");
    std::fflush(stdout);
}

void BM_ResidentMemory(benchmark::State& state) {
    // As the program sets it at its start (src/app/main.cpp).
    mallopt(M_ARENA_MAX, 1);
    for (auto _ : state) {
        Run run;
        if (!run.begin()) {
            state.SkipWithError("no development server (set VELTO_DEVSERVER)");
            return;
        }
        bool ok = run.toLogin();
        run.settle();
        print("login", 50);
        state.counters["login_mib"] = rssNow().total;
        ok = ok && run.toHome();
        run.settle();
        print("home", 70);
        state.counters["home_mib"] = rssNow().total;
        ok = ok && run.toGame();
        print("game", 70);
        state.counters["game_mib"] = rssNow().total;
        run.end();
        if (!ok) {
            state.SkipWithError("the way into a game failed");
        }
    }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
