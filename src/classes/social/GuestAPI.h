#pragma once

#include "classes/social/ISocial.h"

namespace velto {

// The guest provider: an account bound to the device id.
class GuestAPI : public ISocial {
  public:
    static constexpr const char* NAME = "guest";

    bool init() override { return true; }
    bool login(const rt::Value& params = {}) override;
    bool logout() override { return false; }
    // Offers the social-network connection instead; the callback is never called.
    bool inviteFriends(const std::optional<InviteParams>& params = std::nullopt,
                       InviteCallback callback = {}) override;
    bool canPublishAction() override { return false; }
    bool publishAction(const rt::Value& = {}) override { return false; }
    bool publishActions() override { return false; }
    bool isLoggedIn() override { return false; }
    std::optional<std::string> getProfilePictureUrl(const std::string&) override {
        return std::nullopt;
    }
    bool canShare(const std::string& channel) override;
    // The device's composers are not available here: nothing is shared.
    void share(const std::string&, const std::string&, const std::string& = "",
               const std::string& = "") override {}
    bool resync() override;
    std::string name() const override { return NAME; }
};

}  // namespace velto
