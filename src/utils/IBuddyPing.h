#pragma once

#include "utils/ServiceSlot.h"

namespace velto {

// The buddy connection's ping, which the network probe times; its answers come back through
// Device::handleBuddyPing.
class IBuddyPing {
  public:
    virtual ~IBuddyPing() = default;
    // False when no ping could be sent.
    virtual bool ping() = 0;
};

class NullBuddyPing : public IBuddyPing {
  public:
    bool ping() override { return false; }
};

using BuddyPing = ServiceSlot<IBuddyPing, NullBuddyPing>;

}  // namespace velto
