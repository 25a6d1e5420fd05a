#pragma once

#include <memory>
#include <string>

#include "Main.h"

namespace rt {
class FrameHost;
class SimulatedDevice;
}  // namespace rt

namespace velto {

// Builds the program around a frame host: the runtime's sinks and factories, the symbols, the
// chosen shell with every hook the lower layers call, and the per-frame wiring; then starts.
class Launcher {
  public:
    struct Options {
        // "android" (the default) or "desktop".
        std::string shell = "android";
        std::string dataDir;
        std::string devUrl = AppInfo::DEV_SERVER_URL;
        // The simulated phone of the Android shell; the caller keeps it alive.
        rt::SimulatedDevice* device = nullptr;
        std::function<void()> quit;
        // Runs once the shell is made, before its start-up begins.
        std::function<void(Main&)> beforeStart;
    };

    // The shell, already on stage and starting up. The pages are registered by the caller
    // first (Pages::registerAll), which keeps the view layer ahead of this one at link time.
    static std::shared_ptr<Main> launch(rt::FrameHost& host, const Options& options);
    // The end of the run: the store reaches the disk.
    static void shutdown();
};

}  // namespace velto
