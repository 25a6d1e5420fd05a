// One display frame of each music visualiser fed a 128-value spectrum frame: its draw into its
// own surface. The median frame of each is printed beside its target. Run it pinned to one
// core in a Release build (taskset -c N build-release/EqualizerBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/Updater.h"
#include "view/game/EqualizerMasters.h"
#include "view/game/EqualizerNC.h"
#include "view/game/EqualizerPlaylists.h"
#include "view/game/EqualizerPsyche.h"
#include "view/game/EqualizerRock.h"

namespace {

constexpr double TARGET_MS = 1.0;

std::vector<double> music(int t) {
    std::vector<double> f(128);
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = 6 * std::sin(double(i) * 0.11 + t * 0.35) + 2 * std::sin(double(i) * 0.7 - t);
    }
    return f;
}

struct Look {
    const char* name;
    std::function<std::shared_ptr<rt::DisplayObject>()> make;
};

// Holds factories, not visualisers: nothing is created until run calls make, after main has loaded
// the symbols.
const std::vector<Look>& looks() {
    static const std::vector<Look> l = {
        {"EqualizerMasters", [] { return velto::EqualizerMasters::create(); }},
        {"EqualizerRock", [] { return velto::EqualizerRock::create(); }},
        {"EqualizerNC", [] { return velto::EqualizerNC::create(); }},
        {"EqualizerPsyche", [] { return velto::EqualizerPsyche::create(); }},
        {"EqualizerPlaylists", [] { return velto::EqualizerPlaylists::create(); }},
    };
    return l;
}

// Draws `frames` frames and returns each one's time in ms.
std::vector<double> run(const Look& look, int frames) {
    auto shown = look.make();
    // Each look's object must also implement IEqualizer, as the result is used unchecked. The
    // shared pointer above keeps it alive.
    auto* eq = dynamic_cast<velto::IEqualizer*>(shown.get());
    eq->init();
    // Computed ahead so that the sines stay out of the frame times; frame 64 starts again at the
    // first spectrum.
    std::vector<std::vector<double>> spectra;
    for (int t = 0; t < 64; ++t) {
        spectra.push_back(music(t));
    }
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        eq->draw(&spectra[std::size_t(i) % spectra.size()]);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // Moves the tweens on by a thirtieth of a second per frame, after the frame's time has
        // been taken.
        rt::Tweener::update(i * 1000.0 / 30);
    }
    eq->dispose();
    return ms;
}

void drawFrame(benchmark::State& state) {
    const Look& look = looks()[std::size_t(state.range(0))];
    state.SetLabel(look.name);
    for (auto _ : state) {
        // Times a whole run, with creation, spectra and 30 frames, so this figure is not a
        // per-frame cost; main computes that.
        benchmark::DoNotOptimize(run(look, 30));
    }
}
// The range indexes looks(), so a sixth entry needs an upper bound of 5.
BENCHMARK(drawFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    rt::ScopedManualClock clock;
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    velto::Updater::init({}, false);
    velto::Updater::update();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = true;
    for (const Look& look : looks()) {
        std::vector<double> ms = run(look, 300);
        std::sort(ms.begin(), ms.end());
        // With 300 sorted times this is the one at index 150, which a few slow frames hardly move.
        const double median = ms[ms.size() / 2];
        // One miss makes the exit status 1, yet the remaining looks are still measured and
        // printed.
        ok = ok && median < TARGET_MS;
        std::printf("%s: median %.3f ms a frame (target: under %.1f ms): %s\n", look.name, median,
                    TARGET_MS, median < TARGET_MS ? "met" : "NOT MET");
    }
    return ok ? 0 : 1;
}
