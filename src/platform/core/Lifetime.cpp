/*
 * Keeps weak registrations in two lists and cancels them in `end`, which repeats until nothing
 * registered during the cancelling is left. Both `hold` overloads share one threshold, and
 * reaching it prunes both lists of what has already ended.
 */
#include "platform/core/Lifetime.h"

#include <algorithm>
#include <utility>

namespace rt {

bool Lifetime::Held::live() const {
    if (auto p = what.lock()) {
        return !done || !done(p.get());
    }
    return false;
}

void Lifetime::end() {
    // Moved out first: a cancel may destroy a callback whose captures register again.
    while (!held_.empty() || !connections_.empty()) {
        std::vector<Held> held = std::move(held_);
        std::vector<Connection> connections = std::move(connections_);
        held_.clear();
        connections_.clear();
        pruneAt_ = MIN_PRUNE;
        for (Held& h : held) {
            // The locked pointer keeps the target alive while its cancel runs; a target that
            // expired earlier, perhaps through a previous cancel, is skipped.
            if (auto p = h.what.lock()) {
                h.cancel(p.get());
            }
        }
        for (Connection& c : connections) {
            c.disconnect();
        }
    }
}

std::size_t Lifetime::size() const {
    auto live = static_cast<std::size_t>(
        std::count_if(held_.begin(), held_.end(), [](const Held& h) { return h.live(); }));
    return live +
           static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                  [](const Connection& c) { return c.valid(); }));
}

void Lifetime::hold(std::weak_ptr<void> what, Cancel cancel, Done done) {
    held_.push_back({std::move(what), cancel, done});
    if (held_.size() >= pruneAt_) {
        prune();
    }
}

void Lifetime::hold(Connection connection) {
    connections_.push_back(std::move(connection));
    if (connections_.size() >= pruneAt_) {
        prune();
    }
}

void Lifetime::prune() {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [](const Held& h) { return !h.live(); }),
                held_.end());
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const Connection& c) { return !c.valid(); }),
                       connections_.end());
    // Waiting until a list reaches twice the longer survivor spreads the cost of pruning over the
    // additions: 20 left give a threshold of 40, while 5 left give 16.
    pruneAt_ = std::max(MIN_PRUNE, 2 * std::max(held_.size(), connections_.size()));
}

}  // namespace rt
