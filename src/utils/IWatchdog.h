#pragma once

#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The watchdog worker's named values ("userId", "gameState" ...), which its reports carry.
class IWatchdog {
  public:
    virtual ~IWatchdog() = default;

    virtual void setGlobalValue(const std::string& key, const rt::Value& value) = 0;
};

// No watchdog: the values go nowhere.
class NullWatchdog : public IWatchdog {
  public:
    void setGlobalValue(const std::string&, const rt::Value&) override {}
};

using Watchdog = ServiceSlot<IWatchdog, NullWatchdog>;

}  // namespace velto
