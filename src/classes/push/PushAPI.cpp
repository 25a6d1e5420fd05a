#include "classes/push/PushAPI.h"

#include "platform/core/StaticResets.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "PushAPI", [] { PushAPI::reset(); });
}  // namespace

namespace {

std::shared_ptr<PushAPI>& backEnd() {
    static std::shared_ptr<PushAPI> b;
    return b;
}

}  // namespace

void PushAPI::setup(std::shared_ptr<PushAPI> b) {
    if (!b || !Config::getBoolean("PUSH_NOTIFICATIONS")) {
        return;
    }
    backEnd() = std::move(b);
    backEnd()->_init();
}

void PushAPI::registerDevice(bool force) {
    if (backEnd()) {
        backEnd()->_register(force);
    }
}

void PushAPI::unregister() {
    if (backEnd()) {
        backEnd()->_unregister();
    }
}

std::optional<std::string> PushAPI::token() {
    rt::Value t = LocalStorage::getUserOption("pushToken");
    if (t.isNullish() || t.toString().empty()) {
        return std::nullopt;
    }
    return t.toString();
}

bool PushAPI::isRegistered() {
    return backEnd() && token().has_value();
}

bool PushAPI::isUnregistered() {
    return !backEnd() || LocalStorage::getUserOption("pushUnregistered", false).toBoolean();
}

void PushAPI::cancelLocalNotifications() {
    if (backEnd()) {
        backEnd()->_cancelLocalNotifications();
    }
}

void PushAPI::sendLocalNotification(double delaySeconds, const std::string& title,
                                    const std::string& message, int id,
                                    const std::optional<std::string>& button,
                                    const rt::Value& extra) {
    if (backEnd()) {
        backEnd()->_sendLocalNotification(delaySeconds, title, message, id, button, extra);
    }
}

void PushAPI::reset() {
    backEnd().reset();
}

}  // namespace velto
