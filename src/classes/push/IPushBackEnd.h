/*
 * Separates the notification calls from the device code that carries them out: `PushAPI` calls
 * whatever implementation `PushBackEnd` holds, and the null one answers with empty bodies.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The device's notifications extension behind the notifications facade (PushAPI).
class IPushBackEnd {
  public:
    // Virtual, so that deleting an implementation through this interface runs its own destructor.
    virtual ~IPushBackEnd() = default;

    virtual void init() = 0;
    virtual void registerDevice(bool force) = 0;
    virtual void unregister() = 0;
    virtual void cancelLocalNotifications() = 0;
    // The delay is in seconds, and `button` may be absent, so an implementation has to handle
    // `nullopt`.
    virtual void sendLocalNotification(double delaySeconds, const std::string& title,
                                       const std::string& message, int id,
                                       const std::optional<std::string>& button,
                                       const rt::Value& extra) = 0;
};

// A device without the extension: nothing is registered or scheduled.
class NullPushBackEnd : public IPushBackEnd {
  public:
    // Empty bodies let callers skip any test for a missing extension.
    void init() override {}
    void registerDevice(bool) override {}
    void unregister() override {}
    void cancelLocalNotifications() override {}
    void sendLocalNotification(double, const std::string&, const std::string&, int,
                               const std::optional<std::string>&, const rt::Value&) override {}
};

using PushBackEnd = ServiceSlot<IPushBackEnd, NullPushBackEnd>;

}  // namespace velto
