#pragma once

#include "utils/ServiceSlot.h"

namespace velto {

// Logs in again with the last login's data when the session key has expired.
class ISessionRenewal {
  public:
    virtual ~ISessionRenewal() = default;
    // True when a new login was sent.
    virtual bool renew() = 0;
};

class NullSessionRenewal : public ISessionRenewal {
  public:
    bool renew() override { return false; }
};

using SessionRenewal = ServiceSlot<ISessionRenewal, NullSessionRenewal>;

}  // namespace velto
