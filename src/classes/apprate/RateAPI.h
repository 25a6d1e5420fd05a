#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The app-rating prompt: asks the server whether to prompt after a game, queues the rating
// popup and opens the store page. The base class is also the do-nothing back end.
class RateAPI {
  public:
    using Callback = std::function<void()>;

    virtual ~RateAPI() = default;

    static void setup(std::shared_ptr<RateAPI> backEnd);
    static void init();
    static bool isInitialized();
    // Counts a finished game towards a prompt; the callback runs on every path.
    static void incrementCounter(Callback callback = {}, const std::string& origin = "");
    // Queues the rating popup; the callback runs when it closes.
    static void softRate(Callback callback = {}, const std::string& origin = "",
                         bool shortForm = false);
    static void hardRate();

    // Tests: no back end.
    static void reset();

  protected:
    // Both back ends share it: asks QBELL_SVC.checkRate unless the player rated already.
    virtual void _incrementCounter(Callback callback, const std::string& origin);
    virtual void _hardRate() {}
};

}  // namespace velto
