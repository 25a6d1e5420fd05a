// One display frame of 1,000 live particles (pooled light stars, as the knock-out effect
// shows them), updated by the engine and drawn onto an 800 x 480 stage, the stars whole and
// then faded. The median frame is printed beside its target, on the wall clock and as the time
// the core spent on it (what a busy machine leaves unchanged; the target is judged on it). Run
// it pinned to one core in a Release build (taskset -c N build-release/ParticleBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/BurstCounter.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/DisplayObjectRenderer.h"
#include "platform/particles/Fade.h"
#include "platform/particles/GravityWell.h"
#include "platform/particles/Move.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/Rotate.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/VelocityInitializer.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "view/game/SimpleStarImageClass.h"

namespace {

constexpr int PARTICLES = 1000;
constexpr double TARGET_MS = 1.0;

struct Scene {
    rt::HeadlessHost host{800, 480};
    rt::Emitter emitter;
    std::shared_ptr<rt::DisplayObjectRenderer> renderer = rt::DisplayObjectRenderer::create();

    explicit Scene(double alpha) {
        emitter.setCounter(std::make_unique<rt::BurstCounter>(PARTICLES));
        emitter.addInitializer(std::make_shared<velto::SimpleStarImageClass>());
        emitter.addInitializer(std::make_shared<rt::PositionInitializer>(
            std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 200)));
        emitter.addInitializer(std::make_shared<rt::VelocityInitializer>(
            std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 240, 100)));
        emitter.addInitializer(std::make_shared<rt::ScaleInitializer>(0.5, 1));
        emitter.addInitializer(std::make_shared<rt::AngularVelocityInitializer>(-5, 5));
        emitter.addAction(std::make_shared<rt::Move>());
        emitter.addAction(std::make_shared<rt::Rotate>());
        emitter.addAction(std::make_shared<rt::GravityWell>(1500, 0, 0, 100));
        if (alpha < 1) {
            // Without an age action the energy stays full: every star keeps this alpha.
            emitter.addAction(std::make_shared<rt::Fade>(alpha, alpha));
        }
        renderer->setPosition(400, 240);
        renderer->addEmitter(emitter);
        host.stage().addChild(renderer);
        emitter.start();
        host.step();
    }
    ~Scene() { renderer->removeEmitter(emitter); }
    void frame() {
        emitter.update(1.0 / 30);
        host.step();
    }
};

void particlesFrame(benchmark::State& state) {
    Scene s(state.range(0) / 100.0);
    for (auto _ : state) {
        s.frame();
    }
    state.counters["live"] = double(s.emitter.particles().size());
}
BENCHMARK(particlesFrame)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Medians {
    double wall, cpu;
    int live;
};

Medians medianFrameMs(double alpha, int frames) {
    Scene s(alpha);
    for (int i = 0; i < 30; ++i) {
        s.frame();  // every turn and size of the stars met once
    }
    std::vector<double> wall, cpu;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        s.frame();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2], int(s.emitter.particles().size())};
}

}  // namespace

int main(int argc, char** argv) {
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = true;
    for (const auto& [alpha, look] : {std::pair{1.0, "whole"}, std::pair{0.6, "faded to 0.6"}}) {
        const Medians m = medianFrameMs(alpha, 300);
        const bool met = m.cpu < TARGET_MS;
        ok = ok && met;
        std::printf(
            "Particles, %s: %d live, median %.3f ms a frame updated and drawn on the core, "
            "%.3f ms on the wall clock (target: under %.1f ms): %s\n",
            look, m.live, m.cpu, m.wall, TARGET_MS, met ? "met" : "NOT MET");
    }
    return ok ? 0 : 1;
}
