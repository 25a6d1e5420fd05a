#pragma once

namespace rt {

// Says how many particles an emitter makes: some when it starts, some at each step.
class Counter {
  public:
    virtual ~Counter() = default;
    // Particles to make when the emitter starts.
    virtual int startEmitter() = 0;
    // Particles to make after `seconds` more of running.
    virtual int updateEmitter(double seconds) = 0;
    // Whether the counter will make no more particles.
    virtual bool complete() const = 0;
};

}  // namespace rt
