/*
 * Lets SocialAPI drive the selected login provider without knowing which one it is, by forwarding
 * its own calls here.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "classes/social/InviteParams.h"
#include "platform/core/Value.h"

namespace velto {

// A login provider ("guest", "facebook").
class ISocial {
  public:
    using InviteCallback = std::function<void(const rt::Value& result)>;

    virtual ~ISocial() = default;

    // Prepares the provider when it is selected.
    virtual bool init() = 0;
    // The result only tells whether the attempt started: the guest provider returns true at once,
    // and the outcome comes through SocialAPI's login signals.
    virtual bool login(const rt::Value& params = {}) = 0;
    virtual bool logout() = 0;
    // Callers must not depend on the callback, since the guest provider ignores it.
    virtual bool inviteFriends(const std::optional<InviteParams>& params = std::nullopt,
                               InviteCallback callback = {}) = 0;
    virtual bool canPublishAction() = 0;
    virtual bool publishAction(const rt::Value& action = {}) = 0;
    virtual bool publishActions() = 0;
    virtual bool isLoggedIn() = 0;
    // Null for both providers.
    virtual std::optional<std::string> getProfilePictureUrl(const std::string& fuid) = 0;
    virtual bool canShare(const std::string& channel) = 0;
    virtual void share(const std::string& channel, const std::string& message,
                       const std::string& subject = "", const std::string& url = "") = 0;
    // Renews the session.
    virtual bool resync() = 0;
    // Key of the provider in SocialAPI's registry, where a second provider with the same name
    // replaces the first.
    virtual std::string name() const = 0;
};

}  // namespace velto
