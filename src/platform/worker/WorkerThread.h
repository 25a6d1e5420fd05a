#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/worker/WorkerTimers.h"

namespace rt {

// A second thread that runs one step function again and again: at start, whenever woken
// (a message arrived) and when its timers fall due, at most `idleMs` apart.
class WorkerThread {
  public:
    // `step` runs on the new thread; it returns the ms until it needs to run again, or a
    // negative value to wait for the next wake-up or `idleMs`.
    using Step = std::function<double()>;

    explicit WorkerThread(double idleMs = 100) : idleMs_(idleMs) {}
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when a thread could not be made (no worker support).
    bool start(std::function<void()> onStart, Step step);
    // Safe from any thread.
    void wakeUp();
    // Ends the loop and joins; from the owning thread only.
    void stop();
    bool running() const { return running_; }

    // Milliseconds of a steady clock, for worker timers on a real thread.
    static double steadyNow();

  private:
    void loop(std::function<void()> onStart, Step step);

    double idleMs_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::atomic<bool> quit_{false};
    std::atomic<bool> running_{false};
};

}  // namespace rt
