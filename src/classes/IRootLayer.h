#pragma once

#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// The root UI layer as the models ask for it: the busy spinner, the administrator lock and
// the slow-connection warning.
class IRootLayer {
  public:
    virtual ~IRootLayer() = default;
    // Shows the spinner with a text id; "" for the default text.
    virtual void wait(const std::string& textId) = 0;
    virtual void stopWait() = 0;
    // Locks the whole application behind the administrator password.
    virtual void lock() = 0;
    virtual void hideConnectionWarning() = 0;
};

class NullRootLayer : public IRootLayer {
  public:
    void wait(const std::string&) override {}
    void stopWait() override {}
    void lock() override {}
    void hideConnectionWarning() override {}
};

using RootLayer = ServiceSlot<IRootLayer, NullRootLayer>;

}  // namespace velto
