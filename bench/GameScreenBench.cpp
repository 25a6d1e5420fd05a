// The game screen at 800 x 480 with six seated desks, timed over whole questions from their
// first frame: the question announced, its countdown, the buzz time with the visualiser fed a
// new spectrum frame every frame, its close and the reveal; and a still frame where nothing
// changed. Each look a public game may take (rock, night club, psyche) plays the same fixed
// questions, so the figures do not depend on how long the benchmark runs. Per look it prints
// the median, p95 and worst frame and the steady frame (the median of the buzz time), beside
// the targets: no frame over twice the steady frame, a steady frame under 6 ms; and how many
// frames were disturbed (their wall time passed their thread's CPU time by over a
// millisecond: the core was taken away). Figures are each frame's CPU time on its thread.
// Run it pinned to one core in a Release build (taskset -c N build-release/GameScreenBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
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

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// The frames of whole questions, each timed; `steady` marks the buzz time's settled frames.
struct QuestionRun {
    std::vector<double> cpu, wall;
    std::vector<bool> steady;
    int disturbed = 0;

    void frame(Screen& screen, bool settled) {
        double w0 = wallMs(), c0 = threadCpuMs();
        screen.frame();
        double c = threadCpuMs() - c0, w = wallMs() - w0;
        cpu.push_back(c);
        wall.push_back(w);
        steady.push_back(settled);
        disturbed += w > c + 1;
    }
    void run(Screen& screen, double ms, bool settled = false) {
        for (double t = 0; t < ms; t += FRAME_MS) {
            frame(screen, settled);
        }
    }
    // A typed question as the development server plays it: announced, counted down, the
    // buzz time, closed, then its result and the reveal until the next one.
    void question(Screen& screen, int order) {
        auto json = [](const std::string& t) { return *rt::Value::parseJson(t); };
        screen.conn.receive("initQuestion",
                            json(R"({"questOrder":)" + std::to_string(order) +
                                 R"(,"questTotal":10,"questType":1,"points":3,"id":)" +
                                 std::to_string(600 + order) + R"(,"theme":"Pop","extracts":[]})"));
        screen.conn.receive("startQuestion",
                            json(R"({"countdown":3000,"totalTime":20000,"maxBuzzTime":2000})"));
        screen.view->visualiser()->start();
        run(screen, 5000);
        run(screen, 6000, true);
        screen.conn.receive("stopChrono", rt::Value::object());
        screen.conn.receive("setState", rt::Value("end_question"));
        run(screen, 1500);
        screen.conn.receive("result", json(R"([{"AMFUserId":1234,"rank":1,"score":3}])"));
        screen.conn.receive("reveal", json(R"({"correctAnswer":"Song","correctAnswerId":1})"));
        run(screen, 7000);
    }
};

void BM_WholeQuestions(benchmark::State& state) {
    for (auto _ : state) {
        Screen screen(int(state.range(0)));
        QuestionRun q;
        for (int order = 3; order < 5; ++order) {
            q.question(screen, order);
        }
        std::vector<double> settled;
        for (std::size_t i = 0; i < q.cpu.size(); ++i) {
            if (q.steady[i]) {
                settled.push_back(q.cpu[i]);
            }
        }
        double median = percentile(q.cpu, 0.5), p95 = percentile(q.cpu, 0.95);
        double worst = percentile(q.cpu, 1), steady = percentile(settled, 0.5);
        double ratio = steady > 0 ? worst / steady : 0;
        state.SetIterationTime(median / 1000);
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = p95;
        state.counters["worst_ms"] = worst;
        state.counters["steady_ms"] = steady;
        state.counters["worst_wall_ms"] = percentile(q.wall, 1);
        state.counters["disturbed"] = q.disturbed;
        static const char* LOOKS[] = {"rock", "night club", "psyche"};
        std::printf(
            "%-10s %zu frames: median %.2f ms, p95 %.2f ms, worst %.2f ms; steady %.2f ms (target "
            "< 6 ms) %s; worst / steady %.2fx (target <= 2x) %s; %d frames disturbed%s\n",
            LOOKS[state.range(0)], q.cpu.size(), median, p95, worst, steady,
            steady < 6 ? "met" : "MISSED", ratio, ratio <= 2 ? "met" : "MISSED", q.disturbed,
            q.disturbed ? " (a busy machine: compare CPU figures only)" : "");
        std::fflush(stdout);
    }
}
BENCHMARK(BM_WholeQuestions)
    ->ArgName("look")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The median of the frames timed, beside its target.
void report(benchmark::State& state, std::vector<double> times, double target, const char* what) {
    double ms = percentile(std::move(times), 0.5);
    state.counters["frame_ms"] = ms;
    state.counters["target_ms"] = target;
    char text[160];
    std::snprintf(text, sizeof text, "%s: median %.3f ms (target < %.1f ms) %s", what, ms, target,
                  ms < target ? "met" : "MISSED");
    state.SetLabel(text);
}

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
