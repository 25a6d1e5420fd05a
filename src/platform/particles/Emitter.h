#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/particles/Action.h"
#include "platform/particles/Counter.h"
#include "platform/particles/Initializer.h"
#include "platform/particles/ParticlePool.h"

namespace rt {

class Emitter;

// Told of an emitter's particles coming and going and of each step (a renderer).
class EmitterObserver {
  public:
    virtual ~EmitterObserver() = default;
    virtual void particleAdded(Emitter& emitter, Particle& particle) = 0;
    virtual void particleRemoved(Emitter& emitter, Particle& particle) = 0;
    virtual void emitterUpdated(Emitter& emitter) = 0;
};

// Makes particles as its counter says, sets them up with its initialisers and moves them with
// its actions at every step. It does not step itself: its owner calls `update` once a frame.
class Emitter {
  public:
    explicit Emitter(std::uint32_t seed = 5489u);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    void setCounter(std::unique_ptr<Counter> counter) { counter_ = std::move(counter); }
    Counter* counter() const { return counter_.get(); }
    void addInitializer(std::shared_ptr<Initializer> i) { initializers_.push_back(std::move(i)); }
    void addAction(std::shared_ptr<Action> a) { actions_.push_back(std::move(a)); }

    // Starts (or starts again) the counter and makes its first particles. Live particles of an
    // earlier start live on.
    void start();
    // Ends the running: every live particle vanishes at once and the counter makes no more.
    void stop();
    // One engine step of `seconds`: new particles, actions, then the dead leave.
    void update(double seconds);

    bool running() const { return running_; }
    const std::vector<Particle*>& particles() const { return live_; }
    const ParticlePool& pool() const { return pool_; }

    // Dispatched after a step in which the last live particle died and the counter is done.
    Signal<>& onEmpty() { return onEmpty_; }
    // One observer (the renderer); null for none. The observer must outlive its registration.
    void setObserver(EmitterObserver* o) { observer_ = o; }
    EmitterObserver* observer() const { return observer_; }

    std::mt19937& random() { return random_; }
    double uniform(double lo, double hi) {
        return lo == hi ? lo : std::uniform_real_distribution<double>(lo, hi)(random_);
    }

  private:
    void create(int n);

    std::unique_ptr<Counter> counter_;
    std::vector<std::shared_ptr<Initializer>> initializers_;
    std::vector<std::shared_ptr<Action>> actions_;
    std::vector<Particle*> live_;
    ParticlePool pool_;
    EmitterObserver* observer_ = nullptr;
    Signal<> onEmpty_;
    std::mt19937 random_;
    bool running_ = false;
};

}  // namespace rt
