#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/social/ISocial.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The login facade over the registered providers: selects one, posts the server login, keeps
// and renews the session key, uploads the social-network friends and merges a guest account
// into a social-network one.
class SocialAPI {
  public:
    static constexpr const char* CHANNEL_SMS = "SMS";
    static constexpr const char* CHANNEL_FB = "FB";
    static constexpr const char* CHANNEL_TWITTER = "TWITTER";
    static constexpr const char* CHANNEL_GENERIC = "GENERIC";

    static void addSocialAPI(std::shared_ptr<ISocial> provider);
    static std::shared_ptr<ISocial> getSocialAPI(const std::string& name);
    static const std::shared_ptr<ISocial>& currentSocialAPI();
    // Selects a provider (none for an unknown name), connects the channels' re-login and
    // returns the provider's init(); false without a provider.
    static bool init(const std::string& name);
    // The HTTP channel's authKeyExpired and the remoting channel's re-login both renew the
    // session through resync; the remoting channel's error report goes to the application.
    static void connectChannels();

    static bool login(const rt::Value& params = {});
    static bool logout();
    static bool resync();
    static bool inviteFriends(const std::optional<InviteParams>& params,
                              ISocial::InviteCallback callback = {});
    static bool isLoggedIn();
    static bool canPublishAction() { return false; }
    static std::optional<std::string> getProfilePictureUrl(const std::string& fuid);
    static bool canShare(const std::string& channel);
    static void share(const std::string& channel, const std::string& message,
                      const std::string& subject = "", const std::string& url = "");

    // Posts the login (for the providers).
    static void setPlayerAsync(rt::Value request);
    // Re-posts the kept request; false when none was posted in this run. While a login is
    // under way it answers true and posts nothing: that login brings the fresh key.
    static bool _resync();
    static void setFriendAsync(const std::vector<std::string>& friendsJson,
                               std::function<void()> callback = {});
    // Merges the guest account into that provider's account.
    static bool transitionTo(const std::string& name);

    static rt::Signal<const rt::Value&>& onLoginSuccess();
    static rt::Signal<const rt::Value&>& onLoginFailed();
    static rt::Signal<const rt::Value&>& onTransitionSuccess();
    static rt::Signal<const rt::Value&>& onTransitionFailed();

    static inline bool friendsAsyncDone = true;
    // The last login reply; an empty object before any.
    static rt::Value& userData();
    static bool loginInFlight();

    // Tests: no provider, no kept request, no listeners.
    static void reset();

  private:
    static void onReply(const rt::Value& reply);
    static void onFailure(const std::string& message);
};

}  // namespace velto
