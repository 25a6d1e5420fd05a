/*
 * Runs a step function in a loop on its own thread, sleeping between steps on a condition
 * variable. The step's result sets the length of the sleep, and wakeUp cuts it short through a
 * flag under the mutex. stop uses the same path to get the loop out of its sleep before joining.
 */
#include "platform/worker/WorkerThread.h"

#include <chrono>
#include <system_error>

namespace rt {

WorkerThread::~WorkerThread() {
    stop();
}

bool WorkerThread::start(std::function<void()> onStart, Step step) {
    if (running_) {
        return false;
    }
    // Cleared before the thread exists, because the loop tests it straight after onStart.
    quit_ = false;
    try {
        thread_ = std::thread(
            [this, onStart = std::move(onStart), step = std::move(step)] { loop(onStart, step); });
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    return true;
}

void WorkerThread::wakeUp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag keeps a wake-up that arrives while step is running: the next wait sees it and
        // returns at once.
        woken_ = true;
    }
    cv_.notify_one();
}

void WorkerThread::stop() {
    quit_ = true;
    wakeUp();
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
}

double WorkerThread::steadyNow() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void WorkerThread::loop(std::function<void()> onStart, Step step) {
    if (onStart) {
        onStart();
    }
    while (!quit_) {
        double wait = step ? step() : -1;
        // With idleMs 100, a step result of 30 waits 30 ms, while -1 or 500 waits 100 ms.
        if (wait < 0 || wait > idleMs_) {
            wait = idleMs_;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double, std::milli>(wait),
                     [this] { return woken_ || quit_.load(); });
        woken_ = false;
    }
}

}  // namespace rt
