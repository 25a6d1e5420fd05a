/*
 * Signs the player in with the device id alone: login hands it to SocialAPI's shared request, and
 * resync re-posts the last one. An invitation opens the connection popup instead.
 */
#include "classes/social/GuestAPI.h"

#include "classes/IHomePopups.h"
#include "classes/social/SocialAPI.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"

namespace velto {

bool GuestAPI::login(const rt::Value&) {
    // Attached before the request goes out, so the reply finds it; it records this provider's name
    // as the login option.
    SocialAPI::onLoginSuccess().addOnce([](const rt::Value& reply) {
        LocalStorage::setCurrentUserId(reply["userId"].toNumber());
        LocalStorage::setGlobalOption("login", NAME);
    });
    SocialAPI::setPlayerAsync(
        rt::Value::object({{"accountType", "device"}, {"deviceId", Device::deviceID}}));
    return true;
}

bool GuestAPI::inviteFriends(const std::optional<InviteParams>&, InviteCallback) {
    HomePopups::get().showFBConnect("guest");
    return true;
}

bool GuestAPI::canShare(const std::string& channel) {
    return channel == SocialAPI::CHANNEL_SMS || channel == SocialAPI::CHANNEL_FB ||
           channel == SocialAPI::CHANNEL_TWITTER || channel == SocialAPI::CHANNEL_GENERIC;
}

bool GuestAPI::resync() {
    return SocialAPI::_resync();
}

}  // namespace velto
