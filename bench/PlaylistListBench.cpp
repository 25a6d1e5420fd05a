// The playlist list holding 200 playlists, dragged up and down by the pointer: one frame is the
// pointer move, the frame loop (scroller, thumb) and the drawing of the stage. Target: median
// frame under 4 ms. Run it pinned to one core in a Release build
// (taskset -c N build-release/PlaylistListBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Player.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "platform/core/Clock.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManager.h"
#include "support/FakeHttpService.h"
#include "utils/Config.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/popup/PopupAllPlaylists.h"

namespace {

// One benchmark function does everything in sequence: it puts the static managers into a known
// state, opens the popup, feeds it a made-up catalogue through a fake HTTP service, and then times
// 600 steps of a repeating drag gesture. The same frame lambda drives both the warm-up and the
// measurement. Two clocks run side by side: a manual one, advanced by a fixed step per frame, and
// the steady clock that measures the real cost.
constexpr int PLAYLISTS = 200;
constexpr double TARGET_MS = 4;

// Gives both arrays the same ids, 1 to 200, as strings. The comma goes before an entry and is left
// out for the first, so i = 2 adds ,{"playlistId":"2"} to the jukebox part.
std::string catalogue() {
    std::string playlists, jukebox;
    for (int i = 1; i <= PLAYLISTS; ++i) {
        std::string id = std::to_string(i);
        playlists += (i > 1 ? "," : "") + std::string(R"({"id":")") + id +
                     R"(","playlistLbl":"Playlist )" + id + R"(","pricingProfile":"STD"})";
        jukebox += (i > 1 ? "," : "") + std::string(R"({"playlistId":")") + id + R"("})";
    }
    return R"({"playlists":[)" + playlists + R"(],"jukebox":[)" + jukebox + "]}";
}

void BM_PlaylistListDragged(benchmark::State& state) {
    rt::ScopedManualClock clock{1'700'000'000'000.0};
    velto::test::FakeHttpService http;
    rt::HttpTransport::install(&http);
    rt::WallTimers::reset();
    velto::Updater::reset();
    velto::Updater::init({}, false);
    velto::Config::reset();
    velto::CallManager::reset();
    velto::CallManager::setup(std::string("http://svc.test/"), 2, 10000);
    rt::TextField::installSymbolFactory();
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    std::ifstream in(VELTO_DATA_DIR "/texts/en/texts.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    velto::Texts::setLang("en");
    velto::Texts::processFile("texts.xml", text.str());
    velto::PlaylistManager::reset();
    velto::PlaylistManager::setRandom([] { return 0.0; });

    auto stage = rt::Stage::create(800, 480);
    auto layer = rt::Sprite::create();
    layer->setPosition(400, 240);
    stage->addChild(layer);
    velto::PopupManager::reset();
    velto::PopupManager::setLayer(layer);
    rt::HeadlessHost host(stage);
    // The clock moves first so that timers, updater and tweens work with the new time, and the
    // stage is stepped last so that their changes are drawn in the same frame.
    auto frame = [&] {
        clock.advance(1000.0 / 30);
        rt::WallTimers::run();
        velto::Updater::update();
        rt::Tweener::update(clock.now());
        host.step();
    };
    auto list = velto::PopupAllPlaylists::create();
    velto::PopupManager::show(list, "popup_all_playlists");
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    http.replyHttp("getmusic/playlists", catalogue());
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    http.replyHttp("getmusic/getallplaylists", "[]");
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    // A shorter list would be cheaper to draw, so a wrong row count ends the run with an error
    // instead of a misleading figure.
    if (list->rows().size() != static_cast<std::size_t>(PLAYLISTS)) {
        state.SkipWithError("the list was not built");
        return;
    }

    std::vector<double> frames;
    int step = 0;
    double y = 300;
    for (auto _ : state) {
        // Press, drag 20 frames one way and 20 back, release, and let it drift.
        int phase = step % 60;
        // The timer starts before the pointer event, so input handling counts. In a cycle of 60
        // steps y goes from 300 to 120 (20 x 9) and back, the release comes at step 41, and steps
        // 42 to 59 send no input; the next press is at 300 again.
        auto t0 = std::chrono::steady_clock::now();
        if (phase == 0) {
            stage->pointerDown(150, y);
        } else if (phase <= 20) {
            y -= 9;
            stage->pointerMove(150, y);
        } else if (phase <= 40) {
            y += 9;
            stage->pointerMove(150, y);
        } else if (phase == 41) {
            stage->pointerUp(150, y);
        }
        frame();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        frames.push_back(ms);
        // Manual time is given in seconds, hence the division.
        state.SetIterationTime(ms / 1000);
        ++step;
    }
    std::sort(frames.begin(), frames.end());
    // With 600 samples this takes index 300, the upper of the two middle values.
    double median = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["target_ms"] = TARGET_MS;
    std::printf(
        "playlist list, %d playlists dragged: median frame %.2f ms (target: under %.0f "
        "ms) %s\n",
        PLAYLISTS, median, TARGET_MS, median < TARGET_MS ? "OK" : "MISSED");
    velto::PopupManager::reset();
    list.reset();
    velto::PlaylistManager::reset();
    velto::CallManager::reset();
    velto::Updater::reset();
    rt::WallTimers::reset();
    // The transport was given the address of the local http object, which ends with this function.
    rt::HttpTransport::install(nullptr);
}
BENCHMARK(BM_PlaylistListDragged)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
