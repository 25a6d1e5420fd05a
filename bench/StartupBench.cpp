// Time from launch to the login page shown, headless, against the local development server.
// Target: under 1 s.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>

#include "Launcher.h"
#include "classes/Navigation.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/DevServerProcess.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/page/Pages.h"

namespace {

// Clears the state that outlives a launch within one process, so that each iteration starts from
// the beginning and not from the page, texts or configuration the last one left.
void resetAll() {
    velto::Navigation::reset();
    velto::ServiceManager::reset();
    velto::CallManager::reset();
    velto::AssetManager::reset();
    velto::Texts::resetForTests();
    velto::Config::reset();
    velto::Updater::reset();
    velto::Device::reset();
    rt::WallTimers::reset();
    velto::LocalStorage::close();
}

void BM_StartupToLoginPage(benchmark::State& state) {
    // One server serves all the iterations; its own start is not part of the measured time.
    velto::test::DevServerProcess server;
    if (!server.start()) {
        state.SkipWithError("no development server (set VELTO_DEVSERVER)");
        return;
    }
    // The process id in the name keeps two runs at the same time out of each other's stored data.
    auto folder = std::filesystem::temp_directory_path() /
                  ("velto-bench-startup-" + std::to_string(getpid()));
    rt::PersistentStore::setDataFolder(folder.string());
    double worst = 0;
    for (auto _ : state) {
        resetAll();
        rt::CurlTransport transport;
        rt::HttpTransport::install(&transport);
        rt::HeadlessHost host;
        rt::SimulatedDevice device;
        velto::Pages::registerAll();
        velto::Launcher::Options o;
        o.dataDir = VELTO_DATA_DIR;
        o.devUrl = server.baseUrl();
        o.device = &device;
        // The transport, host, device and page registration are ready by now, so only the launch
        // and the turns of the loop below are timed.
        double start = rt::Clock::current().now();
        auto app = velto::Launcher::launch(host, o);
        // The launch advances only as this loop turns: each turn moves the network and then the
        // host one step.
        while (velto::Navigation::currentPageName() != "login") {
            transport.pump(1);
            host.step(1);
            if (rt::Clock::current().now() - start > 10000) {
                // The break leaves only the inner loop, so the teardown below still runs after a
                // timeout.
                state.SkipWithError("login page not reached in 10 s");
                break;
            }
        }
        double ms = rt::Clock::current().now() - start;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        // The application goes first, while the transport it may still use is installed; then the
        // transport is uninstalled before it is destroyed.
        app.reset();
        rt::HttpTransport::install(nullptr);
    }
    // Closes the local storage before its folder is deleted.
    resetAll();
    rt::DeviceFacts::install(nullptr);
    std::filesystem::remove_all(folder);
    state.counters["worst_ms"] = worst;
    // Judges the slowest launch, not the average; a miss is printed but does not change the exit
    // code.
    std::printf("startup to login page: worst %.1f ms (target: under 1000 ms) %s\n", worst,
                worst < 1000 ? "OK" : "MISSED");
}
BENCHMARK(BM_StartupToLoginPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
