#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The app-rating prompt: after a game the back end (RateBackEnd) decides whether to prompt; the
// facade queues the rating popup and opens the store page through it.
class RateAPI {
  public:
    using Callback = std::function<void()>;

    // Turns the facade on; `init` then makes it ready.
    static void setup();
    static void init();
    static bool isInitialized();
    // Counts a finished game towards a prompt; the callback runs on every path.
    static void incrementCounter(Callback callback = {}, const std::string& origin = "");
    // Queues the rating popup; the callback runs when it closes.
    static void softRate(Callback callback = {}, const std::string& origin = "",
                         bool shortForm = false);
    static void hardRate();

    // Tests: off, and the back end's default back.
    static void reset();
};

}  // namespace velto
