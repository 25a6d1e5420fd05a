// One 190 x 570 frame of a dressed avatar, as the desks capture it: the model posed, rendered
// by our rasteriser into its layer and the layer drawn into the frame; and the same after a new
// dressing (another face emotion and other clothes, so the clips draw again and the stacked
// materials flatten again). The median, spread and worst frames are printed beside the target,
// on the core's clock (what a busy machine leaves unchanged; the target is judged on it), with
// the rasteriser's own rate in triangles a second. Run it pinned to one core in a Release build
// (taskset -c N build-release/AvatarRenderBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "platform/three/Rasterizer.h"
#include "platform/three/SceneView.h"
#include "support/AvatarDresser.h"

namespace {

constexpr double TARGET_MS = 10.0;
constexpr double TARGET_TRIANGLES = 1e6;  // a second, textured, two samples a side

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Scene {
    rt::SymbolLibrary lib;
    std::shared_ptr<rt::SceneView> view = rt::SceneView::create(760, 600);
    std::unique_ptr<velto::test::AvatarDresser> avatar;
    std::shared_ptr<rt::RenderLayer> layer;
    int turn = 0;

    Scene() {
        lib.loadFile(velto::test::AvatarDresser::directory() + "items/avatar_items.json");
        auto target = view->scene()->addChild(rt::Node3D::create("cameraTarget"));
        target->setZ(300);
        view->camera()->setTarget(target);
        avatar = std::make_unique<velto::test::AvatarDresser>("F", lib);
        dress();
        avatar->place();
        view->scene()->addChild(avatar->model(), "avatar");
        layer = view->layerOf(avatar->model());
    }
    void dress() {
        static const char* emotions[] = {"NORMAL", "VERY_HAPPY", "ANGRY", "SAD"};
        std::map<std::string, std::string> choice;
        if (turn % 2) {
            choice = {{"body_tops", "top_F_marine"},
                      {"body_pants", "pant_F_jeans"},
                      {"hairs_model", "hair_F_bob"}};
        }
        avatar->dress(choice, turn % 2 ? "cat" : "human", 0xE0B090, emotions[turn % 4]);
        ++turn;
    }
    void frame(int f) {
        avatar->pose("wait", std::size_t(f));
        view->singleRender();
        auto bd = rt::BitmapData::create(190, 570, true, 0);
        layer->drawInto(*bd, rt::Matrix::translation(95, 285));
        benchmark::DoNotOptimize(bd->pixels());
    }
};

struct Figures {
    double median, p90, worst;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

void avatarFrame(benchmark::State& state) {
    Scene s;
    int f = 0;
    for (auto _ : state) {
        s.frame(f++);
    }
}
BENCHMARK(avatarFrame)->Unit(benchmark::kMillisecond);

// Textured triangles the size of an avatar's (about 70 samples) over a 512 x 512 picture.
double trianglesPerSecond(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 1024), off(-7, 7), depth(0.002f, 0.01f);
    std::vector<std::uint32_t> texels(256 * 256);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
    }
    rt::Rasterizer::Texture tex{texels.data(), 256, 256, 256, true, false};
    rt::Rasterizer::Paint paint;
    paint.texture = &tex;
    std::vector<rt::Rasterizer::Vertex> v(std::size_t(count) * 3);
    for (int t = 0; t < count; ++t) {
        float x = pos(rng), y = pos(rng);
        for (int k = 0; k < 3; ++k) {
            float w = depth(rng);
            v[std::size_t(t) * 3 + k] = {x + off(rng), y + off(rng), w,
                                         w * k * 0.5f, w * 0.3f,     0.9f};
        }
    }
    rt::Rasterizer r;
    r.begin(512, 512, 2);
    const double c0 = cpuMs();
    for (int t = 0; t < count; ++t) {
        r.drawTriangle(v[t * 3], v[t * 3 + 1], v[t * 3 + 2], paint, true);
    }
    return count / ((cpuMs() - c0) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Scene s;
    for (int i = 0; i < 20; ++i) {
        s.frame(i);
    }
    std::vector<double> posed, dressed;
    for (int i = 0; i < 200; ++i) {
        double c0 = cpuMs();
        s.frame(i);
        posed.push_back(cpuMs() - c0);
    }
    for (int i = 0; i < 60; ++i) {
        double c0 = cpuMs();
        s.dress();
        s.frame(i);
        dressed.push_back(cpuMs() - c0);
    }
    Figures p = figures(posed), d = figures(dressed);
    double tps = trianglesPerSecond(200000);
    bool ok = p.median < TARGET_MS && d.median < TARGET_MS && tps > TARGET_TRIANGLES;
    std::printf(
        "Avatar frame 190 x 570, posed and rendered: median %.2f ms, 90%% %.2f ms, worst "
        "%.2f ms on the core (target: median under %.0f ms): %s\n",
        p.median, p.p90, p.worst, TARGET_MS, p.median < TARGET_MS ? "met" : "NOT MET");
    std::printf(
        "Avatar frame 190 x 570, dressed anew, posed and rendered: median %.2f ms, 90%% "
        "%.2f ms, worst %.2f ms on the core (target: median under %.0f ms): %s\n",
        d.median, d.p90, d.worst, TARGET_MS, d.median < TARGET_MS ? "met" : "NOT MET");
    std::printf(
        "Rasteriser: %.2f million textured triangles a second at 2 x 2 samples (target: "
        "over %.1f million): %s\n",
        tps / 1e6, TARGET_TRIANGLES / 1e6, tps > TARGET_TRIANGLES ? "met" : "NOT MET");
    std::printf("Triangles in the avatar frame: %llu drawn over the run\n",
                (unsigned long long)s.view->trianglesDrawn());
    return ok ? 0 : 1;
}
