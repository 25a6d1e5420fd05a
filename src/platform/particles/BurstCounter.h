#pragma once

#include "platform/particles/Counter.h"

namespace rt {

// n particles at once when the emitter starts, then none.
class BurstCounter : public Counter {
  public:
    explicit BurstCounter(int n) : n_(n) {}
    int startEmitter() override {
        started_ = true;
        return n_;
    }
    int updateEmitter(double) override { return 0; }
    bool complete() const override { return started_; }

  private:
    int n_;
    bool started_ = false;
};

}  // namespace rt
