#include "platform/particles/TimePeriodCounter.h"

#include <algorithm>
#include <cmath>

namespace rt {

int TimePeriodCounter::startEmitter() {
    elapsed_ = 0;
    emitted_ = 0;
    return 0;
}

int TimePeriodCounter::updateEmitter(double seconds) {
    if (emitted_ >= n_) {
        return 0;
    }
    elapsed_ += seconds;
    // The k-th particle is due at k * duration / n, so a long step makes the ones it skipped.
    const int due =
        duration_ <= 0 ? n_ : std::min(n_, int(std::floor(elapsed_ * n_ / duration_ + 1e-9)));
    const int count = due - emitted_;
    emitted_ = due;
    return std::max(count, 0);
}

}  // namespace rt
