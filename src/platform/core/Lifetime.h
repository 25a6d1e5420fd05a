#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Connection.h"

namespace rt {

// What an object owns in time: the tweens, timers and listeners registered with it end, without
// their callbacks, when it ends (`end`, or its destruction). An object keeps one as a member and
// registers through it (`Tweener::to(time_, ...)`, `timer.addEventFromNow(ms, fn, time_)`,
// `signal.add(fn, time_)`); its dispose calls `end`, and its destructor needs nothing.
//
// Ending touches no engine that is already gone: each registration is held weakly, so a
// lifetime may end during static destruction, after the engines themselves.
class Lifetime {
  public:
    Lifetime() = default;
    ~Lifetime() { end(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Ends everything held so far; what is registered afterwards is held anew (a page shown
    // again). Safe from inside one of its own callbacks.
    void end();
    // Registrations that may still run.
    std::size_t size() const;

    // For the engines: `cancel(p)` runs at the end unless `what` has expired or `done(p)` says
    // it has nothing left to run (null: only expiry counts).
    using Cancel = void (*)(void*);
    using Done = bool (*)(const void*);
    void hold(std::weak_ptr<void> what, Cancel cancel, Done done = nullptr);
    void hold(Connection connection);

  private:
    struct Held {
        std::weak_ptr<void> what;
        Cancel cancel;
        Done done;
        bool live() const;
    };
    // Drops what has ended by itself, so that an object that schedules all its life holds
    // only what still runs.
    void prune();

    std::vector<Held> held_;
    std::vector<Connection> connections_;
    std::size_t pruneAt_ = MIN_PRUNE;
    static constexpr std::size_t MIN_PRUNE = 16;
};

}  // namespace rt
