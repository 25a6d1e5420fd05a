/*
 * Turns the command line and environment into launch options, then runs the application either
 * headless for a set number of frames or in a window until it quits. Both paths share the
 * simulated device and the registered pages, which are set up before the launch, and both end by
 * shutting the launcher down and releasing the application while the host still exists. The exit
 * code is 2 for a bad command line, 1 when the window or the screenshot fails, and 0 otherwise.
 */
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Launcher.h"
#include "platform/core/QuitSignals.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/render/HeadlessHost.h"
#include "platform/render/SdlHost.h"
#include "platform/sound/SoundManager.h"
#include "platform/store/PersistentStore.h"
#include "utils/AppInfo.h"
#include "view/page/Pages.h"

namespace {

// An empty string means the option was not given: main then looks for another data folder or
// address, or skips the screenshot or invocation.
struct Options {
    std::string shell = "android";
    bool headless = false;
    std::string screenshot;
    int frames = 1;
    std::string dataDir;
    std::string targetUrl;
    std::string invoke;
    bool showRedraw = false;  // outlines what each frame draws again
};

// An option whose value is a separate word needs one after it: a final --frames falls through to
// the usage text and false. The next word is taken as it is, even if it starts with dashes.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a.rfind("--shell=", 0) == 0) {
            o.shell = a.substr(8);
        } else if (a == "--screenshot" && i + 1 < argc) {
            o.screenshot = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so both abc and -5 end up as one frame.
            o.frames = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--data" && i + 1 < argc) {
            o.dataDir = argv[++i];
        } else if (a == "--target-url" && i + 1 < argc) {
            o.targetUrl = argv[++i];
        } else if (a == "--invoke" && i + 1 < argc) {
            o.invoke = argv[++i];
        } else if (a == "--show-redraw") {
            o.showRedraw = true;
        } else {
            std::fprintf(stderr,
                         "usage: velto [--shell=desktop|android] [--headless] [--screenshot FILE "
                         "--frames N] [--data DIR] [--target-url URL] [--invoke URL] "
                         "[--show-redraw]\n");
            return false;
        }
    }
    if (o.shell != "android" && o.shell != "desktop") {
        std::fprintf(stderr, "unknown shell %s\n", o.shell.c_str());
        return false;
    }
    return true;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
    // One heap for every thread: the decoding threads' own heaps kept several MiB of pages
    // they no longer used, and they allocate too seldom to wait on the frame thread's.
    mallopt(M_ARENA_MAX, 1);
    Options opt;
    if (!parse(argc, argv, opt)) {
        return 2;
    }
    velto::Launcher::Options launch;
    launch.shell = opt.shell;
    // The command line wins over the environment, which wins over the built-in folder; a variable
    // set to an empty string counts as unset.
    launch.dataDir = !opt.dataDir.empty()         ? opt.dataDir
                     : !env("VELTO_DATA").empty() ? env("VELTO_DATA")
                                                  : std::string(VELTO_DATA_DIR);
    launch.devUrl = !opt.targetUrl.empty()          ? opt.targetUrl
                    : !env("VELTO_DEV_URL").empty() ? env("VELTO_DEV_URL")
                                                    : std::string(velto::AppInfo::DEV_SERVER_URL);
    if (launch.devUrl.back() != '/') {
        launch.devUrl += '/';
    }
    // The simulated phone keeps its state beside the application's data, so that its device
    // id (the guest's credential) is the same at every launch, as a phone's is.
    rt::SimulatedDevice device(rt::PersistentStore::dataFolder() + "/velto-device");
    device.setLanguageFromEnvironment();
    // Only the address is handed over: the device is declared before the host and the application
    // so that it outlives both.
    launch.device = &device;
    velto::Pages::registerAll();

    const int width = int(velto::AppInfo::DESIGN_WIDTH);
    const int height = int(velto::AppInfo::DESIGN_HEIGHT);
    if (opt.headless) {
        rt::HeadlessHost host(width, height);
        host.setShowDamage(opt.showRedraw);
        bool quit = false;
        launch.quit = [&quit] { quit = true; };
        rt::QuitSignals::install();
        auto app = velto::Launcher::launch(host, launch);
        if (!opt.invoke.empty()) {
            device.invoke({{opt.invoke}, "openUrl"});
        }
        // A quit request is seen between frames, so the frame in progress is finished and a quit
        // during the launch runs none.
        for (int i = 0; i < opt.frames && !quit && !rt::QuitSignals::requested(); ++i) {
            // Advances by one frame's time, 25 ms at 40 frames a second; the rate is read again
            // each turn, so a change counts from the next frame.
            host.runFor(1000.0 / host.stage().frameRate());
        }
        int rc = 0;
        // Written before the shutdown, while the application still exists; a failure changes only
        // the exit code, and the teardown still runs.
        if (!opt.screenshot.empty() && !host.writePng(opt.screenshot)) {
            std::fprintf(stderr, "cannot write %s\n", opt.screenshot.c_str());
            rc = 1;
        }
        velto::Launcher::shutdown();
        app.reset();
        return rc;
    }
    rt::SdlHost host(rt::Stage::create(width, height), "velto");
    host.setDeviceKeys(opt.shell == "android");
    host.setShowDamage(opt.showRedraw);
    // Nothing has been launched yet, so a window that fails to open needs no shutdown.
    if (!host.open(width, height)) {
        return 1;
    }
    // After the window opened: its library puts handlers of its own in place.
    rt::QuitSignals::install();
    rt::SoundManager::shared().openDevice();
    launch.quit = [&host] { host.quit(); };
    auto app = velto::Launcher::launch(host, launch);
    if (!opt.invoke.empty()) {
        device.invoke({{opt.invoke}, "openUrl"});
    }
    host.run();
    velto::Launcher::shutdown();
    app.reset();
    return 0;
}
