// One display frame of the game screen at 800 x 480 during a question: six seated desks, the
// countdown running, the visualiser fed a new spectrum frame, the timers, tweens and the drawing
// of the frame; and a still frame where nothing changed. Targets: a median under 6 ms a frame, a
// still frame under 0.1 ms, each printed beside its figure. The question frame is measured in
// each of the three looks a public game may take (rock, night club, psyche): their visualisers
// and backgrounds differ in cost. Run it pinned to one core in a Release
// build (taskset -c N build-release/GameScreenBench --benchmark_repetitions=5) and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classes/GameData.h"
#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/StreamPlayer.h"
#include "platform/core/Clock.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "support/FakeGameConnection.h"
#include "utils/Config.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/GameLook.h"
#include "view/game/GameView.h"

namespace {

using namespace velto;

constexpr double FRAME_MS = 1000.0 / 30;

// A spectrum frame of 128 bands that moves like music.
std::vector<double> music(int t) {
    std::vector<double> f(128);
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = 6 * std::sin(double(i) * 0.11 + t * 0.35) + 2 * std::sin(double(i) * 0.7 - t);
    }
    return f;
}

struct Screen {
    rt::ScopedManualClock clock;
    test::FakeGameConnection conn;
    std::unique_ptr<LiveGame> game;
    std::unique_ptr<rt::HeadlessHost> host;
    std::shared_ptr<GameView> view;
    std::vector<std::vector<double>> spectra;
    int spectrumIndex = 0;

    // `look`: which of the public games' looks (0 rock, 1 night club, 2 psyche) the screen takes.
    explicit Screen(int look = 0) {
        for (int t = 0; t < 64; ++t) {
            spectra.push_back(music(t));
        }
        Updater::init({}, false);
        static const bool loaded = [] {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            return true;
        }();
        (void)loaded;
        std::ifstream in(std::string(VELTO_DATA_DIR) + "/texts/en/texts.xml");
        std::stringstream text;
        text << in.rdbuf();
        Texts::setLang("en");
        Texts::processFile("texts.xml", text.str());
        Config::setValue("MIN_BUZZ_TIME", 300);
        auto me = Player::create();
        me->AMFUserId = 1234;
        me->_pseudo = "1234Bob";
        Player::setMe(me);
        conn.joinRoom();
        game = std::make_unique<LiveGame>(GameData(), conn);
        host = std::make_unique<rt::HeadlessHost>(800, 480);
        // The same look every run.
        GameLook::setRandomSource([look](int) { return look; });
        EqualizerRandom::seed(7);
        view = GameView::create(game.get());
        view->setX(400);
        view->setY(240);
        host->stage().addChild(view);
        auto json = [](const char* t) { return *rt::Value::parseJson(t); };
        conn.receive("initGame", json(R"({"gameId":5,"players":[
            {"AMFUserId":1234,"pseudo":"1234Bob","level":7,"country":"FR"},
            {"AMFUserId":2001,"pseudo":"2001Ann","level":4,"country":"GB"},
            {"AMFUserId":2002,"pseudo":"2002Cid","level":12,"country":"US"},
            {"AMFUserId":2003,"pseudo":"2003Dee","level":2},
            {"AMFUserId":2004,"pseudo":"2004Eve","level":25,"country":"FR"},
            {"AMFUserId":2005,"pseudo":"2005Fay","level":9}]})"));
        run(2500);
        conn.receive("startGame", rt::Value());
        conn.receive("startRound", rt::Value(1));
        run(1000);
        conn.receive("initQuestion", json(R"({"questOrder":2,"questTotal":10,"questType":1,
            "points":3,"id":501,"theme":"Pop","extracts":[]})"));
        conn.receive("startQuestion", json(R"({"totalTime":3600000,"maxBuzzTime":2000})"));
        // The extract plays: the host reads the player's spectrum at every frame.
        view->visualiser()->start();
        run(500);
    }
    ~Screen() {
        view->dispose();
        host->stage().removeChild(view);
        view.reset();
        game.reset();
        host.reset();
        StreamPlayer::spectrum().reset();
        rt::Tweener::reset();
        Updater::reset();
        Player::resetForTests();
        Texts::reset();
        Config::reset();
        GameLook::setRandomSource(nullptr);
    }
    void frame() {
        StreamPlayer::spectrum() = spectra[spectrumIndex++ % spectra.size()];
        clock.advance(FRAME_MS);
        Updater::update();
        rt::Tweener::update(clock.now());
        host->step();
    }
    void run(double ms) {
        for (double t = 0; t < ms; t += FRAME_MS) {
            frame();
        }
    }
};

// The median of the frames timed, beside its target.
void report(benchmark::State& state, std::vector<double> times, double target, const char* what) {
    double ms = 0;
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        ms = times[times.size() / 2];
    }
    state.counters["frame_ms"] = ms;
    state.counters["target_ms"] = target;
    char text[160];
    std::snprintf(text, sizeof text, "%s: median %.3f ms (target < %.1f ms) %s", what, ms, target,
                  ms < target ? "met" : "MISSED");
    state.SetLabel(text);
}

// The countdown sweeps, its number changes every second and the visualiser moves: a frame that
// has to be drawn.
void BM_QuestionFrame(benchmark::State& state) {
    Screen screen(int(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        screen.frame();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    report(state, std::move(times), 6,
           "question frame, six desks, visualiser and countdown running");
}
BENCHMARK(BM_QuestionFrame)
    ->ArgName("look")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Nothing changes between two frames: only the drawing pass runs, and finds nothing to draw.
void BM_StillFrame(benchmark::State& state) {
    Screen screen;
    screen.host->step();
    std::vector<double> times;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        screen.host->step();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    report(state, std::move(times), 0.1, "still frame");
}
BENCHMARK(BM_StillFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
