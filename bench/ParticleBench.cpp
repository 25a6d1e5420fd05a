// One display frame of 1,000 live particles (pooled light stars, as the knock-out effect
// shows them), updated by the engine and drawn onto an 800 x 480 stage. The median frame is
// printed beside its target. Run it pinned to one core in a Release build
// (taskset -c N build-release/ParticleBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/BurstCounter.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/DisplayObjectRenderer.h"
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

    Scene() {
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
        renderer->setPosition(400, 240);
        renderer->addEmitter(emitter);
        host.stage().addChild(renderer);
        emitter.start();
        host.step();
    }
    void frame() {
        emitter.update(1.0 / 30);
        host.step();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void particlesFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.frame();
    }
    state.counters["live"] = double(s.emitter.particles().size());
}
BENCHMARK(particlesFrame)->Unit(benchmark::kMillisecond);

double medianFrameMs(int frames) {
    Scene& s = scene();
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        s.frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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
    const double median = medianFrameMs(300);
    const bool ok = median < TARGET_MS;
    std::printf(
        "Particles: %d live, median %.3f ms a frame updated and drawn (target: under %.1f "
        "ms): %s\n",
        int(scene().emitter.particles().size()), median, TARGET_MS, ok ? "met" : "NOT MET");
    return ok ? 0 : 1;
}
