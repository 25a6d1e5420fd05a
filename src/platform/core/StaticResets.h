#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// The way back to a fresh run for every static facade, for tests that run the application
// again in one process. Each facade registers its own reset beside its state, so that none is
// forgotten. Resets run from the highest layer down (a page's state before the services it
// stands on), and within a layer the last registered first.
class StaticResets {
  public:
    // Returns true, so that a source file registers by initialising a constant; `layer` is the
    // build's VELTO_LAYER for that file.
    static bool add(int layer, std::string name, std::function<void()> reset);
    static void resetAll();
    // The registered names, in the order resetAll runs them.
    static std::vector<std::string> names();
};

}  // namespace rt
