#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The notifications facade: push registration and the local notifications the profile asks
// for. The base class is also the do-nothing back end; without one every call does nothing and
// the player counts as opted out.
class PushAPI {
  public:
    virtual ~PushAPI() = default;

    // Installs the back end and runs its _init, only when config PUSH_NOTIFICATIONS is true.
    static void setup(std::shared_ptr<PushAPI> backEnd);
    static void registerDevice(bool force = false);
    static void unregister();
    static bool isRegistered();
    static bool isUnregistered();
    static void cancelLocalNotifications();
    static void sendLocalNotification(double delaySeconds, const std::string& title,
                                      const std::string& message, int id = 0,
                                      const std::optional<std::string>& button = std::nullopt,
                                      const rt::Value& extra = rt::Value::null());

    // The stored push token of the current user ("pushToken"), none when absent.
    static std::optional<std::string> token();

    // Tests: no back end.
    static void reset();

  protected:
    virtual void _init() {}
    virtual void _register(bool) {}
    virtual void _unregister() {}
    virtual void _cancelLocalNotifications() {}
    virtual void _sendLocalNotification(double, const std::string&, const std::string&, int,
                                        const std::optional<std::string>&, const rt::Value&) {}
};

}  // namespace velto
