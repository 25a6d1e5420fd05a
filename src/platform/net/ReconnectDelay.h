#pragma once

#include <functional>

namespace rt {

// The wait before connecting again when connections keep ending soon after they began,
// whatever ends them: none after the first, then a delay that doubles up to a cap, less a random
// part so that clients dropped together do not come back together. A connection that lasted
// long enough starts the count over.
class ReconnectDelay {
  public:
    struct Settings {
        double firstMs = 1000;
        double capMs = 60000;
        // A connection open this long was not a drop of the same failure.
        double stableMs = 60000;
        // The share of each delay that is random: it lies in [(1 - jitter) d, d].
        double jitter = 0.5;
    };

    explicit ReconnectDelay(Settings settings);
    ReconnectDelay() : ReconnectDelay(Settings{}) {}

    // A connection is up (logged in) at `nowMs`.
    void opened(double nowMs);
    // A connection ended at `nowMs`: the ms to wait before the next one.
    double ended(double nowMs);
    // Connections that ended in a row, each soon after it was up.
    int streak() const { return streak_; }
    void reset();

    // Tests: the random part's source, a number in [0, 1).
    void setRandom(std::function<double()> random) { random_ = std::move(random); }

  private:
    Settings settings_;
    std::function<double()> random_;
    double openedAt_ = -1;
    int streak_ = 0;
};

}  // namespace rt
