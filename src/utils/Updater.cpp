/*
 * Keeps one process-wide frame clock in a single State that the static methods share. init takes
 * the starting time and frame rate; after that each update reads the clock, derives the raw and
 * scaled deltas, the ratio and the measured rate, and only then runs the timer and the listeners,
 * so callbacks see the current frame's values. enterFrame is a gate in front of update for the
 * automatic mode.
 */
#include "utils/Updater.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Updater", [] { Updater::reset(); });
}  // namespace

namespace {

struct State {
    bool initialized = false;
    bool autoUpdate = true;
    bool paused = false;
    std::function<double()> frameRate;
    double applicationFPS = Updater::DEFAULT_FPS;
    double startTime = 0;
    double totalTime = 0;
    double offsetTime = 0;
    double timeScale = 1;
    double deltaTime = 0;
    // The same delta before timeScale: the measured rate does not depend on the scale.
    double rawDelta = 0;
    double ratio = 0;
    double realFPS = Updater::DEFAULT_FPS;
    int frames = 0;
    double rawSum = 0;
    double offsetMemory = 0;
    std::unique_ptr<EventTimer> timer;
    rt::Signal<> updated;
};

// Built at the first call, so listeners and the timer can be used before init.
State& state() {
    static State s;
    return s;
}

// An unset source, or a rate that is zero, negative or not finite, gives DEFAULT_FPS.
double readFrameRate() {
    State& s = state();
    double fps = s.frameRate ? s.frameRate() : Updater::DEFAULT_FPS;
    return std::isfinite(fps) && fps > 0 ? fps : Updater::DEFAULT_FPS;
}

}  // namespace

void Updater::init(std::function<double()> frameRate, bool autoUpdate) {
    State& s = state();
    if (s.initialized) {
        return;
    }
    s.initialized = true;
    s.autoUpdate = autoUpdate;
    s.frameRate = std::move(frameRate);
    // Read here already because the first update computes its ratio before it reads the rate
    // again.
    s.applicationFPS = readFrameRate();
    s.realFPS = s.applicationFPS;
    s.offsetTime = 0;
    s.startTime = s.totalTime = rt::Clock::current().now();
    s.timeScale = 1;
    s.deltaTime = s.rawDelta = s.ratio = 0;
    s.paused = false;
    // Replaces a timer that timer() made earlier, so references to that one end here. Listeners
    // already added to the signal stay.
    s.timer = std::make_unique<EventTimer>();
    s.frames = 0;
    s.rawSum = 0;
}

bool Updater::isInitialised() {
    return state().initialized;
}

void Updater::enterFrame() {
    // With autoUpdate off the host's frames are ignored, so a caller that drives update itself
    // does not get two updates per frame.
    if (state().initialized && state().autoUpdate) {
        update();
    }
}

void Updater::update() {
    State& s = state();
    if (!s.initialized || s.paused) {
        return;
    }
    double previous = s.totalTime;
    // A change of offsetTime since the last frame becomes part of this frame's delta: 500 more on
    // the offset adds 500 ms.
    s.totalTime = rt::Clock::current().now() + s.offsetTime;
    // When the clock stands still or goes back, both deltas keep their last values, while
    // totalTime still takes the new reading.
    if (s.totalTime > previous) {
        s.rawDelta = s.totalTime - previous;
        s.deltaTime = s.rawDelta * s.timeScale;
    }
    // At 30 frames per second a delta of 50 ms gives 30 * 50 / 1000 = 1.5 frames. The rate is the
    // one read a frame earlier; a new one counts from the next frame.
    s.ratio = s.applicationFPS * s.deltaTime / 1000;
    s.applicationFPS = readFrameRate();

    // Frames over elapsed seconds; unlike a sum of scaled ratios this stays finite at a
    // timeScale of 0 and is the same for any other scale.
    ++s.frames;
    s.rawSum += s.rawDelta;
    if (s.frames >= DELTA_FPS) {
        if (s.rawSum > 0) {
            // 30 frames in 600 ms give 30 * 1000 / 600 = 50. If no time was measured, the previous
            // rate stays.
            s.realFPS = std::trunc(DELTA_FPS * 1000.0 / s.rawSum);
        }
        s.frames = 0;
        s.rawSum = 0;
    }

    // Timer callbacks run before the listeners. A pause requested by either takes effect at the
    // next update, as the flag is tested only on entry.
    timer().update();
    s.updated.dispatch();
}

EventTimer& Updater::timer() {
    State& s = state();
    if (!s.timer) {
        s.timer = std::make_unique<EventTimer>();
    }
    return *s.timer;
}

rt::Signal<>& Updater::updated() {
    return state().updated;
}

rt::Connection Updater::addListener(std::function<void()> fn, const void* owner) {
    return state().updated.add(std::move(fn), owner);
}

rt::Connection Updater::addListener(std::function<void()> fn, rt::Lifetime& owner) {
    return state().updated.add(std::move(fn), owner);
}

void Updater::removeListener(rt::Connection& connection) {
    state().updated.remove(connection);
}

double Updater::startTime() {
    return state().startTime;
}
double Updater::totalTime() {
    return state().totalTime;
}
double Updater::offsetTime() {
    return state().offsetTime;
}
void Updater::setOffsetTime(double ms) {
    // A NaN would pass into totalTime, and the comparison in update would then never see time
    // advance.
    if (std::isfinite(ms)) {
        state().offsetTime = ms;
    }
}
double Updater::deltaTime() {
    return state().deltaTime;
}
double Updater::ratio() {
    return state().ratio;
}
double Updater::applicationFPS() {
    return state().applicationFPS;
}
double Updater::realFPS() {
    return state().realFPS;
}
double Updater::timeScale() {
    return state().timeScale;
}
void Updater::setTimeScale(double scale) {
    if (std::isfinite(scale)) {
        state().timeScale = scale;
    }
}

double Updater::totalMemory() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    // The second number in statm counts resident pages, so 2560 pages of 4096 bytes are 10485760
    // bytes. If the file cannot be read the count is 0 and the result is minus the offset.
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) -
           state().offsetMemory;
}

void Updater::setOffsetMemory(double bytes) {
    state().offsetMemory = bytes;
}

void Updater::pauseApplication() {
    state().paused = true;
}
void Updater::resumeApplication() {
    state().paused = false;
}
bool Updater::paused() {
    return state().paused;
}

void Updater::reset() {
    State& s = state();
    if (s.timer) {
        // The timer is emptied but not destroyed, so references from timer() hold until the next
        // init.
        s.timer->clearAllEvents();
    }
    s.updated.removeAll();
    s.initialized = false;
    s.autoUpdate = true;
    s.paused = false;
    s.frameRate = nullptr;
    s.applicationFPS = s.realFPS = DEFAULT_FPS;
    s.startTime = s.totalTime = s.offsetTime = 0;
    s.timeScale = 1;
    s.deltaTime = s.rawDelta = s.ratio = 0;
    s.frames = 0;
    s.rawSum = 0;
    s.offsetMemory = 0;
}

}  // namespace velto
