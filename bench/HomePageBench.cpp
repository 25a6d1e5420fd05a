// Frame time of the home page with its news screen rotating: three text items and one picture
// item of 2 s each, the clips tweening in and out in turn, every frame drawn in full at
// 800 x 480 at 30 frames a second. The median frame must stay under 4 ms. Run it
// pinned to one core in a Release build (taskset -c N build-release/HomePageBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "classes/NewsItem.h"
#include "platform/core/Clock.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/home/HomeScreen.h"
#include "view/page/HomePage.h"

namespace {

using namespace velto;

constexpr double TARGET_MS = 4;
constexpr double FRAME_MS = 1000.0 / 30;
double medianMs = 0;
double meanMs = 0;

NewsItem item(const std::string& title, const std::string& details, const std::string& picture) {
    NewsItem news;
    news.displayMode = NewsItem::SCREEN;
    news.title = title;
    news.details = details;
    news.picture = picture;
    news.duration = 2;
    return news;
}

void BM_HomePageNewsRotating(benchmark::State& state) {
    rt::ScopedManualClock clock;
    rt::TextField::installSymbolFactory();
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    std::ifstream in(VELTO_DATA_DIR "/texts/en/texts.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Texts::processFile("texts.xml", text.str());
    Tools::setDataFolder(VELTO_DATA_DIR);
    Updater::init({}, false);
    rt::Tweener::reset();

    rt::HeadlessHost host(800, 480);
    auto page = std::make_shared<HomePage>();
    page->init({});
    page->setPosition(400, 240);
    host.stage().addChild(page);
    std::vector<NewsItem> news{
        item("NEWS_WELCOME_TITLE", "NEWS_WELCOME_TEXT", ""),
        item("NEWS_TONIGHT_TITLE", "", "news/tonight.png"),
        item("Tonight", "Every evening at 9 pm, a special game of the greatest hits.", ""),
        item("NEWS", "Fresh playlists every week: pop, rock, rap and film music.", "")};
    page->screen()->setNewsList(&news);
    page->screen()->show(false);

    auto frame = [&] {
        clock.advance(FRAME_MS);
        rt::Tweener::update(clock.now());
        Updater::update();
        // Every frame drawn in full, as if the whole page changed: the bound, not the best case.
        rt::DisplayObject::bumpChangeSerial();
        host.step();
    };
    // The picture arrives on the next frame; a first pass fills the caches.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    std::vector<double> times;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        frame();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
        benchmark::DoNotOptimize(page->screen()->current());
    }
    std::sort(times.begin(), times.end());
    medianMs = times.empty() ? 0 : times[times.size() / 2];
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    meanMs = times.empty() ? 0 : sum / static_cast<double>(times.size());
    state.counters["median_ms"] = medianMs;

    page.reset();
    rt::Tweener::reset();
    Updater::reset();
}
BENCHMARK(BM_HomePageNewsRotating)->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = medianMs < TARGET_MS;
    std::printf(
        "HomePage: median frame %.3f ms, mean %.3f ms, with the news rotating (target: "
        "median under %.0f ms): %s\n",
        medianMs, meanMs, TARGET_MS, ok ? "met" : "NOT MET");
    return ok ? 0 : 1;
}
