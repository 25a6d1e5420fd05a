/*
 * One flag guards the back end: `setup` raises it when the config allows, and the forwarding
 * methods do nothing while it is down. The registration queries combine that flag with options
 * kept in `LocalStorage`.
 */
#include "classes/push/PushAPI.h"

#include "classes/push/IPushBackEnd.h"
#include "platform/core/StaticResets.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "PushAPI", [] { PushAPI::reset(); });
}  // namespace

namespace {

bool& on() {
    static bool o = false;
    return o;
}

}  // namespace

void PushAPI::setup() {
    if (!Config::getBoolean("PUSH_NOTIFICATIONS")) {
        return;
    }
    // Raised before `init`, so that facade calls made during the back end's start are already
    // forwarded.
    on() = true;
    PushBackEnd::get().init();
}

void PushAPI::registerDevice(bool force) {
    if (on()) {
        PushBackEnd::get().registerDevice(force);
    }
}

void PushAPI::unregister() {
    if (on()) {
        PushBackEnd::get().unregister();
    }
}

// A null option and an empty text both count as no token. The flag is not consulted, so a stored
// token is returned even while the facade is off.
std::optional<std::string> PushAPI::token() {
    rt::Value t = LocalStorage::getUserOption("pushToken");
    if (t.isNullish() || t.toString().empty()) {
        return std::nullopt;
    }
    return t.toString();
}

bool PushAPI::isRegistered() {
    return on() && token().has_value();
}

// Not the opposite of `isRegistered`: with the facade on, no token and no stored opt-out, both
// return false.
bool PushAPI::isUnregistered() {
    return !on() || LocalStorage::getUserOption("pushUnregistered", false).toBoolean();
}

void PushAPI::cancelLocalNotifications() {
    if (on()) {
        PushBackEnd::get().cancelLocalNotifications();
    }
}

void PushAPI::sendLocalNotification(double delaySeconds, const std::string& title,
                                    const std::string& message, int id,
                                    const std::optional<std::string>& button,
                                    const rt::Value& extra) {
    if (on()) {
        PushBackEnd::get().sendLocalNotification(delaySeconds, title, message, id, button, extra);
    }
}

// After this, `setup` has to run again before calls are forwarded.
void PushAPI::reset() {
    on() = false;
    PushBackEnd::reset();
}

}  // namespace velto
