/*
 * Turns a run of short-lived connections into growing waits: the time stamped when one opens
 * decides at its end whether the streak restarts, and the streak sets the delay.
 */
#include "platform/net/ReconnectDelay.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace rt {

ReconnectDelay::ReconnectDelay(Settings settings) : settings_(settings) {
    random_ = [] {
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0, 1)(engine);
    };
}

void ReconnectDelay::opened(double nowMs) {
    openedAt_ = nowMs;
}

double ReconnectDelay::ended(double nowMs) {
    if (openedAt_ >= 0 && nowMs - openedAt_ >= settings_.stableMs) {
        streak_ = 0;
    }
    // Back to "not open", so an attempt that ends without having opened lengthens the streak.
    openedAt_ = -1;
    streak_ = std::min(streak_ + 1, 64);
    if (streak_ == 1) {
        return 0;
    }
    // With the default settings, streak 2 gives 1000 ms, streak 3 gives 2000, and streak 8 gives
    // 64000, cut to 60000.
    double full = std::min(settings_.capMs, settings_.firstMs * std::pow(2.0, streak_ - 2));
    double share = std::clamp(random_ ? random_() : 0.0, 0.0, 1.0);
    return full * (1 - settings_.jitter * share);
}

void ReconnectDelay::reset() {
    openedAt_ = -1;
    streak_ = 0;
}

}  // namespace rt
