#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The notifications facade: push registration and the local notifications the profile asks
// for, through the device's extension (PushBackEnd). Until the shell sets it up every call does
// nothing and the player counts as opted out.
class PushAPI {
  public:
    // Turns the facade on and starts the back end, only when config PUSH_NOTIFICATIONS is true.
    static void setup();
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

    // Tests: off, and the back end's default back.
    static void reset();
};

}  // namespace velto
