#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rt {

// Work that the frame host runs once per frame, before the application's update: the HTTP and
// socket pumps and the wall-clock timers register here. Pumps run even while the application's
// frame loop is paused.
class FramePumps {
  public:
    using Pump = std::function<void()>;

    // Returns an id for `remove`; pumps run in the order they were added.
    static std::uint64_t add(std::string name, Pump pump);
    static void remove(std::uint64_t id);
    // Whether a pump of that id is registered (a test may have cleared them all).
    static bool has(std::uint64_t id);
    static void runAll();
    static void clear();

  private:
    struct Entry {
        std::uint64_t id;
        std::string name;
        Pump pump;
    };
    static std::vector<Entry>& entries();
};

}  // namespace rt
