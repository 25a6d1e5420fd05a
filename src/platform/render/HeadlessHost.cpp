/*
 * Runs frames with no window: the constructors give the stage a switch that answers display-state
 * requests from a flag, and step() and runFor() call the inherited runFrame() once per frame.
 */
#include "platform/render/HeadlessHost.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/Clock.h"

namespace rt {

HeadlessHost::HeadlessHost(int width, int height) : FrameHost(Stage::create(width, height)) {
    installDisplayStateSwitch();
}

HeadlessHost::HeadlessHost(std::shared_ptr<Stage> stage) : FrameHost(std::move(stage)) {
    installDisplayStateSwitch();
}

HeadlessHost::~HeadlessHost() {
    // The switch captures this host, and the shared stage may outlive it, so it is taken out
    // first.
    stage().setDisplayStateSwitch(nullptr);
}

void HeadlessHost::installDisplayStateSwitch() {
    stage().setDisplayStateSwitch([this](StageDisplayState) { return !refused_; });
}

void HeadlessHost::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        runFrame();
    }
}

void HeadlessHost::runFor(double ms) {
    double interval = 1000.0 / stage().frameRate();
    // The small term keeps rounding from losing a frame: 100 ms at 30 frames per second still
    // counts 3 if the division lands just under it.
    int n = int(std::floor(ms / interval + 1e-9));
    auto* manual = dynamic_cast<ManualClock*>(&Clock::current());
    double next = Clock::current().now();
    for (int i = 0; i < n; ++i) {
        // Deadlines add up from the start, so a slow frame shortens the next wait instead of
        // delaying all later ones.
        next += interval;
        if (manual) {
            manual->set(next);
        } else {
            double wait = next - Clock::current().now();
            if (wait > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
            }
        }
        runFrame();
    }
}

}  // namespace rt
