#pragma once

#include <functional>
#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// What the rating facade (RateAPI) asks of the device: whether a finished game should lead to
// the rating prompt, and the store page.
class IRateBackEnd {
  public:
    using Callback = std::function<void()>;

    virtual ~IRateBackEnd() = default;

    // Counts a finished game towards a prompt; the callback runs on every path.
    virtual void incrementCounter(Callback callback, const std::string& origin) = 0;
    virtual void hardRate() = 0;
};

// Never prompts: the callback runs at once.
class NullRateBackEnd : public IRateBackEnd {
  public:
    void incrementCounter(Callback callback, const std::string&) override {
        if (callback) {
            callback();
        }
    }
    void hardRate() override {}
};

using RateBackEnd = ServiceSlot<IRateBackEnd, NullRateBackEnd>;

}  // namespace velto
