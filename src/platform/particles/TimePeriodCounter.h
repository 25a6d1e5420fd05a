#pragma once

#include "platform/particles/Counter.h"

namespace rt {

// n particles spread evenly over the `duration` seconds after the start, then none.
class TimePeriodCounter : public Counter {
  public:
    TimePeriodCounter(int n, double duration) : n_(n), duration_(duration) {}
    int startEmitter() override;
    int updateEmitter(double seconds) override;
    bool complete() const override { return emitted_ >= n_; }

  private:
    int n_;
    double duration_;
    double elapsed_ = 0;
    int emitted_ = 0;
};

}  // namespace rt
