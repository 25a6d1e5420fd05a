#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "utils/EventTimer.h"

namespace velto {

// The application's frame loop: once per display frame it measures the elapsed wall-clock
// time, derives the frame's delta and its ratio to the nominal frame time, fires the due
// callbacks of the global scheduler, then calls the per-frame listeners.
class Updater {
  public:
    // Frames over which realFPS is measured.
    static constexpr int DELTA_FPS = 30;
    static constexpr double DEFAULT_FPS = 30;

    // Once per run; later calls do nothing. frameRate: where to read the nominal frame rate
    // each frame (30 when empty). With autoUpdate the host's enterFrame drives the loop;
    // otherwise the caller calls update itself.
    static void init(std::function<double()> frameRate = {}, bool autoUpdate = true);
    static bool isInitialised();
    // The frame host's hook, called every display frame.
    static void enterFrame();
    // One frame; nothing while the loop is paused or before init.
    static void update();

    static EventTimer& timer();
    static rt::Signal<>& updated();
    static rt::Connection addListener(std::function<void()> fn, const void* owner = nullptr);
    // A per-frame listener that ends with its owner.
    static rt::Connection addListener(std::function<void()> fn, rt::Lifetime& owner);
    static void removeListener(rt::Connection& connection);

    static double startTime();
    // Wall clock plus offsetTime, as of the current frame.
    static double totalTime();
    static double offsetTime();
    static void setOffsetTime(double ms);
    // Ms since the previous frame, times timeScale.
    static double deltaTime();
    // Frames elapsed at the nominal rate since the previous frame; animations scale by it.
    static double ratio();
    static double applicationFPS();
    // Measured frame rate, recomputed every DELTA_FPS frames.
    static double realFPS();
    static double timeScale();
    // Any finite factor, 0 included (time stands still for animations).
    static void setTimeScale(double scale);
    // Bytes in use by the process, less offsetMemory.
    static double totalMemory();
    static void setOffsetMemory(double bytes);

    // The whole per-frame update stops (clock, timer, listeners); the first frame after the
    // resume measures the whole pause as its delta.
    static void pauseApplication();
    static void resumeApplication();
    static bool paused();

    // Tests: back to the state before init.
    static void reset();
};

}  // namespace velto
