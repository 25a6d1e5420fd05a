/*
 * Runs the server login for the selected provider and announces its outcome through signals. A
 * provider's login calls setPlayerAsync, which completes and posts the request; onReply or
 * onFailure then ends the renewal and dispatches, a good reply first storing the key and user id.
 * An expired key leads back through the provider's resync to _resync, which posts the last request
 * again. All steps share one State, and init must select a provider before the forwarding calls do
 * anything. transitionTo listens to the same login signals to move the player to another account
 * and reload the friends.
 */
#include "classes/social/SocialAPI.h"

#include <cmath>
#include <map>

#include "classes/IDialogs.h"
#include "classes/IHomePopups.h"
#include "classes/IRootLayer.h"
#include "classes/Player.h"
#include "classes/social/FriendsManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/net/Url.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/Device.h"
#include "utils/ILanguageSwitch.h"
#include "utils/IShellInfo.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"

namespace velto {

namespace {
// The variable is there only for its initialiser, which registers the reset at start-up.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "SocialAPI", [] { SocialAPI::reset(); });
}  // namespace

namespace {

struct State {
    std::map<std::string, std::shared_ptr<ISocial>> registry;
    std::shared_ptr<ISocial> current;
    rt::Value userData = rt::Value::object();
    // The request as the provider gave it, without the common fields, so a renewal computes the
    // time, locale and campaign afresh.
    std::optional<rt::Value> lastRequest;
    std::function<void()> friendsCallback;
    // Login reply kept by transitionTo until the friends are loaded, then passed to the success
    // listeners.
    rt::Value transitionReply;
    // True from the post of a login until its reply or failure; _resync relies on it to avoid a
    // second post.
    bool inFlight = false;
    rt::Signal<const rt::Value&> onLoginSuccess;
    rt::Signal<const rt::Value&> onLoginFailed;
    rt::Signal<const rt::Value&> onTransitionSuccess;
    rt::Signal<const rt::Value&> onTransitionFailed;
};

State& st() {
    // Built on first use, so code running during static initialisation can call it in whatever
    // order the files are initialised.
    static State s;
    return s;
}

// Only its address counts: it identifies this class's listener on the shared signal, and the value
// is not read.
const int CHANNEL_TAG = 0;

// Gives failures the shape transitionTo reads: failure("LOGIN_FAILED") yields an object whose
// "error" is that text.
rt::Value failure(const rt::Value& error) {
    return rt::Value::object({{"error", error}});
}

// The request as it may appear in the log: the device and advertising ids stay out of it.
std::string loggable(const rt::Value& request) {
    // Works on a copy, because the request itself must still be posted with the real ids.
    rt::Value copy = rt::Value::object();
    for (const auto& [k, v] : request.asObject()) {
        copy.set(k, k == "deviceId" || k == "identifiers" ? rt::Value("<hidden>") : v);
    }
    return copy.toJson();
}

void addCommonFields(rt::Value& request) {
    const IShellInfo& app = ShellInfo::get();
    request.set("provider", app.appProvider());
    request.set("platform", app.appPlatform());
    request.set("version", app.version());
    // The division and floor give whole units of 1000 ms: a clock at 12999 is sent as 12.
    request.set("localTime", std::floor(rt::Clock::current().now() / 1000));
    // The optional fields below are left out when the device or tracker has no value, rather than
    // sent empty.
    if (Device::locale) {
        request.set("locale", *Device::locale);
    }
    if (Device::language) {
        request.set("language", *Device::language);
    }
    if (Device::currency) {
        request.set("currency", *Device::currency);
    }
    if (auto campaign = TrackerAPI::getCampaignData()) {
        request.set("campaign", *campaign);
    }
    if (auto referrer = TrackerAPI::getReferrer()) {
        request.set("referrer", *referrer);
        request.set("ZR_adid", *referrer);
    }
    rt::Value ids = TrackerAPI::getIdentifiers();
    // Without identifiers the tracker returns null and the field is omitted; otherwise the object
    // travels as JSON text.
    if (ids.isObject()) {
        request.set("identifiers", ids.toJson());
    }
}

}  // namespace

void SocialAPI::addSocialAPI(std::shared_ptr<ISocial> provider) {
    if (provider) {
        // The name is still readable here: std::move is only a cast, and the pointer is emptied
        // inside the assignment, after both sides are evaluated.
        st().registry[provider->name()] = std::move(provider);
    }
}

std::shared_ptr<ISocial> SocialAPI::getSocialAPI(const std::string& name) {
    auto it = st().registry.find(name);
    return it == st().registry.end() ? nullptr : it->second;
}

const std::shared_ptr<ISocial>& SocialAPI::currentSocialAPI() {
    return st().current;
}

void SocialAPI::connectChannels() {
    // Tagged, so that connecting again leaves exactly one listener.
    CallManager::authKeyExpired().removeAll(&CHANNEL_TAG);
    CallManager::authKeyExpired().add([] { resync(); }, &CHANNEL_TAG);
}

bool SocialAPI::init(const std::string& name) {
    // An unknown name clears the previous selection instead of keeping it, so the forwarding calls
    // then do nothing.
    st().current = getSocialAPI(name);
    connectChannels();
    return st().current ? st().current->init() : false;
}

bool SocialAPI::login(const rt::Value& params) {
    return st().current ? st().current->login(params) : false;
}

bool SocialAPI::logout() {
    return st().current ? st().current->logout() : false;
}

bool SocialAPI::resync() {
    return st().current ? st().current->resync() : false;
}

bool SocialAPI::inviteFriends(const std::optional<InviteParams>& params,
                              ISocial::InviteCallback callback) {
    return st().current ? st().current->inviteFriends(params, std::move(callback)) : false;
}

bool SocialAPI::isLoggedIn() {
    return st().current ? st().current->isLoggedIn() : false;
}

std::optional<std::string> SocialAPI::getProfilePictureUrl(const std::string& fuid) {
    return st().current ? st().current->getProfilePictureUrl(fuid) : std::nullopt;
}

bool SocialAPI::canShare(const std::string& channel) {
    return st().current ? st().current->canShare(channel) : false;
}

void SocialAPI::share(const std::string& channel, const std::string& message,
                      const std::string& subject, const std::string& url) {
    if (st().current) {
        st().current->share(channel, message, subject, url);
    }
}

void SocialAPI::setPlayerAsync(rt::Value request) {
    auto& s = st();
    if (!request.isObject()) {
        request = rt::Value::object();
    }
    // Must come before addCommonFields, or a renewal would start from stale common values.
    s.lastRequest = request;
    addCommonFields(request);
    Log::info("[SocialAPI::setPlayerAsync]", loggable(request));
    Log::info("[SocialAPI::setPlayerAsync] contacting server...");
    // Set before the post, so that an answer delivered during the call is not overwritten by a
    // late true.
    s.inFlight = true;
    // Pairs with sessionRenewed, which every path through onReply and onFailure calls; a new exit
    // there must call it too.
    ServiceManager::renewalStarted();
    // No common headers: the login is what replaces an expired key, so it never carries one.
    CallManager::httpPost(
        "go/setPlayerAsync", request, [](const rt::Value& reply) { onReply(reply); },
        [](const CallError& e) { onFailure(e.msg.value_or("")); },
        rt::Value::object({{"important", true}, {"header", false}}));
}

void SocialAPI::onFailure(const std::string& message) {
    // Cleared before the listeners run, so that one of them can start a new login through _resync.
    st().inFlight = false;
    // The calls that waited for a new key go with the stored one.
    ServiceManager::sessionRenewed();
    Log::error("[SocialAPI::setPlayerAsync]", message);
    st().onLoginFailed.dispatch(failure("LOGIN_FAILED"));
}

void SocialAPI::onReply(const rt::Value& reply) {
    auto& s = st();
    s.inFlight = false;
    s.userData = reply.isObject() ? reply : rt::Value::object();
    double userId = s.userData["userId"].toNumber();
    // Zero, NaN and infinity all count as a failed login, even though the server answered; the
    // stored key and user id are then left untouched.
    if (!std::isfinite(userId) || userId == 0) {
        ServiceManager::sessionRenewed();
        s.onLoginFailed.dispatch(failure("LOGIN_FAILED"));
        return;
    }
    const rt::Value& key = s.userData["authKey"];
    // A reply without a key, or with an empty one, keeps the key already stored.
    if (!key.isNullish() && !key.toString().empty()) {
        LocalStorage::setGlobalOption(LocalStorage::SECRET_KEY, key.toString());
    }
    // Comes after the key is stored, because the calls that waited for the renewal must find the
    // new one.
    ServiceManager::sessionRenewed();
    LocalStorage::setCurrentUserId(userId);
    // A copy, since userData() hands out a mutable reference and a listener could change the
    // original during the dispatch.
    rt::Value data = s.userData;
    const rt::Value& lang = data["ZRLanguage"];
    // With no language in the reply, or the one already in use, success is announced at once.
    // Otherwise it waits for the switch, so listeners run with the new texts.
    if (lang.isNullish() || lang.toString() == Texts::lang()) {
        s.onLoginSuccess.dispatch(data);
        return;
    }
    Log::info("[SocialAPI::setPlayerAsync] server language differs", lang.toString(),
              Texts::lang());
    // The lambda holds its own copy of the reply, as this function may have returned by the time
    // the switch ends.
    LanguageSwitch::get().switchLang(lang.toString(),
                                     [data] { st().onLoginSuccess.dispatch(data); });
}

bool SocialAPI::_resync() {
    auto& s = st();
    if (!s.lastRequest) {
        return false;
    }
    // Both channels may report the same expiry: one login answers them all, and a second one
    // would replace the key the first has just brought.
    if (s.inFlight) {
        // Answers true because a renewal is indeed under way, which is what the caller asked for.
        return true;
    }
    Log::info("[SocialAPI::_resync]");
    // The parameter is taken by value, so setPlayerAsync can assign lastRequest again without
    // touching the request it is working on.
    setPlayerAsync(*s.lastRequest);
    return true;
}

void SocialAPI::setFriendAsync(const std::vector<std::string>& friendsJson,
                               std::function<void()> callback) {
    auto& s = st();
    s.friendsCallback = std::move(callback);
    // One "data[]" field per friend: the form is written here, the channel joins lists.
    rt::UrlVariables fields;
    for (const auto& f : friendsJson) {
        fields.emplace_back("data[]", f);
    }
    // The user id comes from the last login reply, so a login must have succeeded before friends
    // are uploaded.
    fields.emplace_back("userId", s.userData["userId"].toString());
    auto done = [](const rt::Value& reply) {
        Log::info("[SocialAPI::setFriendAsync]", reply.toJson());
        friendsAsyncDone = true;
        FriendsManager::loadFriendsFromAMF();
        // Taken out and the slot cleared before the call, so that the callback can start another
        // upload and its new callback is not erased.
        auto cb = std::move(st().friendsCallback);
        st().friendsCallback = nullptr;
        if (cb) {
            cb();
        }
    };
    CallManager::postData("go/setFriendsAsync", rt::Url::formEncode(fields),
                          std::string("application/x-www-form-urlencoded"), done, {});
}

// Selects the provider, then waits for the next login outcome; this method posts no login itself.
// On success the path is: new user id, friends registry emptied, player infos requested, friends
// loaded, dialog closed, success signal.
bool SocialAPI::transitionTo(const std::string& name) {
    if (!init(name)) {
        return false;
    }
    RootLayer::get().wait("CONNECTING");
    // Whichever outcome comes first; the other is no longer awaited.
    auto other = std::make_shared<rt::Connection>();
    auto stopWait = [] { RootLayer::get().stopWait(); };
    // The failure listener is made before the success connection exists, so it captures a shared
    // holder that is filled just below.
    rt::Connection failed = st().onLoginFailed.addOnce([other, stopWait](const rt::Value& f) {
        other->disconnect();
        const rt::Value& error = f["error"];
        if (!error.isNullish()) {
            Dialogs::get().error(error.toString(), "ERROR", "", "connection_failed");
        }
        stopWait();
        st().onTransitionFailed.dispatch(f);
    });
    *other = st().onLoginSuccess.addOnce([failed, stopWait](const rt::Value& reply) mutable {
        failed.disconnect();
        st().transitionReply = reply;
        auto& me = Player::me();
        // Read before the player's infos are requested, so the old account's picture can still be
        // found and deleted.
        std::optional<std::string> oldFuid = me->fuid;
        me->AMFUserId = reply["userId"].toInt();
        // The reset must precede onFriendsLoaded: it drops waiting callbacks, and a registry still
        // marked as loaded would call the new one at once with the old account's friends.
        FriendsManager::reset();
        FriendsManager::onFriendsLoaded([stopWait] {
            rt::Value kept = st().transitionReply;
            // Given to the dialog, so the wait ends and success is announced only when the dialog
            // calls it.
            auto closed = [kept, stopWait] {
                stopWait();
                st().onTransitionSuccess.dispatch(kept);
            };
            const rt::Value& welcome = kept["welcomeTokens"];
            // A reply with welcomeTokens 50 shows the welcome dialog with that number; an absent
            // or zero value shows the plain one with the player's pseudo.
            if (!welcome.isNullish() && welcome.toNumber() != 0) {
                Dialogs::get().message(DialogMessage{
                    "popup_message_fusion_welcome",
                    Texts::get("POPUP_FUSION_WELCOME_MESSAGE", welcome),
                    Texts::get("POPUP_FUSION_WELCOME_TITLE", welcome), "CLOSE", false, closed});
            } else {
                std::string pseudo = Player::me()->pseudo();
                Dialogs::get().message(DialogMessage{
                    "popup_message_fusion_ok", Texts::get("POPUP_FUSION_MESSAGE", pseudo),
                    Texts::get("POPUP_FUSION_TITLE", pseudo), "CLOSE", false, closed});
            }
        });
        me->events.reset();
        if (oldFuid) {
            HomePopups::get().deleteProfilePicture(*oldFuid);
        }
        // Handles failed player infos after a good login: it reports LOGIN_ERROR, where a failed
        // login reports LOGIN_FAILED.
        me->getInfos({}, [stopWait](const rt::Value&) {
            st().onTransitionFailed.dispatch(failure("LOGIN_ERROR"));
            stopWait();
        });
    });
    return true;
}

rt::Signal<const rt::Value&>& SocialAPI::onLoginSuccess() {
    return st().onLoginSuccess;
}
rt::Signal<const rt::Value&>& SocialAPI::onLoginFailed() {
    return st().onLoginFailed;
}
rt::Signal<const rt::Value&>& SocialAPI::onTransitionSuccess() {
    return st().onTransitionSuccess;
}
rt::Signal<const rt::Value&>& SocialAPI::onTransitionFailed() {
    return st().onTransitionFailed;
}

rt::Value& SocialAPI::userData() {
    return st().userData;
}

bool SocialAPI::loginInFlight() {
    return st().inFlight;
}

void SocialAPI::reset() {
    auto& s = st();
    s.registry.clear();
    s.current.reset();
    s.userData = rt::Value::object();
    s.lastRequest.reset();
    s.friendsCallback = nullptr;
    s.transitionReply = rt::Value();
    // Left true, it would make _resync answer true without posting.
    s.inFlight = false;
    s.onLoginSuccess.removeAll();
    s.onLoginFailed.removeAll();
    s.onTransitionSuccess.removeAll();
    s.onTransitionFailed.removeAll();
    // This listener lives on CallManager's signal, not in State, so it has to be removed
    // separately.
    CallManager::authKeyExpired().removeAll(&CHANNEL_TAG);
    friendsAsyncDone = true;
}

}  // namespace velto
