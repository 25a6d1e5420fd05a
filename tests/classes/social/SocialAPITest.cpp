/*
 * Checks how SocialAPI logs a player in, renews an expired session, moves to another account and
 * handles invitations and friend uploads. The guest provider posts a login form to the fake HTTP
 * service, and the reply passes through storage and, if needed, a language switch before listeners
 * hear of it. Later calls depend on what that login stored, above all the session key and the user
 * id. The tests answer each request by hand and run frames in between, so that they can look at
 * the state halfway through.
 */
#include "classes/social/SocialAPI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classes/PlayerWorld.h"
#include "classes/social/GuestAPI.h"

namespace velto::test {
namespace {

class SocialAPITest : public PlayerWorld {
  protected:
    // The device and service details are set before any login, since the login form is filled from
    // them. A fatal assertion here keeps the test body from running without a provider.
    void SetUp() override {
        PlayerWorld::SetUp();
        Device::deviceID = "DEVICE-SECRET-123";
        services.provider = "Google";
        services.platform = "ANDROID";
        SocialAPI::addSocialAPI(std::make_shared<GuestAPI>());
        ASSERT_TRUE(SocialAPI::init("guest"));
    }
    // The pending login post's fields.
    rt::Value loginFields() {
        int i = http.findRequest("go/setPlayerAsync");
        EXPECT_GE(i, 0);
        // EXPECT_GE records a failure but does not stop, so a negative index must be caught here
        // before it is used on the pending list.
        return i < 0 ? rt::Value() : FakeHttpService::formFields(http.pending[i].request.body);
    }
    // A key could travel as a header or inside the address, so both places are searched.
    bool loginCarriesAKey() {
        int i = http.findRequest("go/setPlayerAsync");
        for (const auto& [name, value] : http.pending.at(i).request.headers) {
            if (name == "authKey") {
                return true;
            }
        }
        return http.pending.at(i).request.url.find("authKey") != std::string::npos;
    }
    // The reply takes effect in a frame, so one is run before the caller checks anything.
    void answerLogin(const rt::Value& reply) {
        http.replyHttp("go/setPlayerAsync", reply.toJson());
        frame();
    }
    // Counts over everything sent, not over what is pending, so logins that were already answered
    // are included.
    int logins() const {
        return static_cast<int>(std::count_if(
            http.sent.begin(), http.sent.end(),
            [](const auto& s) { return s.find("go/setPlayerAsync") != std::string::npos; }));
    }
};

TEST_F(SocialAPITest, GuestLoginStoresTheSessionBeforeAnyListenerAndNeverSendsTheOldKey) {
    LocalStorage::setGlobalOption("authKey", "OLD-KEY-999");
    std::string keySeen;
    double userSeen = 0;
    // The listener reads storage while it is being called. That proves the new key and user id
    // were written before the event, which a check after the login could not tell.
    SocialAPI::onLoginSuccess().add([&](const rt::Value& reply) {
        keySeen = LocalStorage::getGlobalOption("authKey").toString();
        userSeen = LocalStorage::currentUserId();
        EXPECT_EQ(reply["userId"].toNumber(), 77);
    });
    EXPECT_TRUE(SocialAPI::login());
    frame();
    EXPECT_FALSE(loginCarriesAKey());
    rt::Value f = loginFields();
    EXPECT_EQ(f["accountType"].toString(), "device");
    EXPECT_EQ(f["deviceId"].toString(), "DEVICE-SECRET-123");
    EXPECT_EQ(f["provider"].toString(), "Google");
    EXPECT_EQ(f["platform"].toString(), "ANDROID");
    EXPECT_EQ(f["version"].toString(), "1.3.300");
    // The clock counts in milliseconds, but the form carries whole seconds, rounded down.
    EXPECT_EQ(f["localTime"].toString(), rt::Value(std::floor(clock.now() / 1000)).toString());
    answerLogin(
        rt::Value::object({{"userId", 77}, {"authKey", "NEW-KEY-555"}, {"ZRLanguage", "en"}}));
    EXPECT_EQ(keySeen, "NEW-KEY-555");
    EXPECT_EQ(userSeen, 77);
    EXPECT_EQ(LocalStorage::getGlobalOption("login").toString(), "guest");
    EXPECT_EQ(SocialAPI::userData()["userId"].toNumber(), 77);
    // The progress line shows that the login did log something, so the missing secrets below are
    // not just the result of an empty log.
    std::string log = logText();
    EXPECT_NE(log.find("contacting server..."), std::string::npos);
    for (const char* secret : {"DEVICE-SECRET-123", "NEW-KEY-555", "OLD-KEY-999"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

TEST_F(SocialAPITest, RepliesThatFailOrKeepTheKey) {
    std::vector<rt::Value> failures;
    SocialAPI::onLoginFailed().add([&](const rt::Value& f) { failures.push_back(f); });
    LocalStorage::setGlobalOption("authKey", "KEPT");
    SocialAPI::login();
    frame();
    // A reply with a userId but no authKey is a success that leaves the stored key in place.
    answerLogin(rt::Value::object({{"userId", 9}}));
    EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), "KEPT");
    EXPECT_EQ(LocalStorage::currentUserId(), 9);
    EXPECT_TRUE(failures.empty());

    SocialAPI::login();
    frame();
    // The opposite case, a key without a userId, is a failure, and "X" must not replace the stored
    // key.
    answerLogin(rt::Value::object({{"authKey", "X"}}));
    SocialAPI::login();
    frame();
    http.replyHttp("go/setPlayerAsync", R"({"error":"BANNED","errorCode":5})");
    frame();
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& f : failures) {
        // Listeners get the same LOGIN_FAILED for an incomplete reply and for the server's own
        // BANNED error.
        EXPECT_EQ(f["error"].toString(), "LOGIN_FAILED");
    }
    EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), "KEPT");
}

TEST_F(SocialAPITest, AnotherLanguageIsSwitchedToBeforeTheSuccess) {
    std::function<void()> switched;
    std::string asked;
    // Keeps the completion callback instead of calling it, so the test can look at the state while
    // the language switch is still under way. The references write into the test's own locals.
    struct HeldSwitch : ILanguageSwitch {
        std::string& asked;
        std::function<void()>& switched;
        HeldSwitch(std::string& asked, std::function<void()>& switched)
            : asked(asked), switched(switched) {}
        void switchLang(const std::string& lang, std::function<void()> done) override {
            asked = lang;
            switched = std::move(done);
        }
    };
    LanguageSwitch::install(std::make_shared<HeldSwitch>(asked, switched));
    int successes = 0;
    SocialAPI::onLoginSuccess().add([&](const rt::Value&) { ++successes; });
    SocialAPI::login();
    frame();
    answerLogin(rt::Value::object({{"userId", 31}, {"authKey", "K"}, {"ZRLanguage", "fr"}}));
    EXPECT_EQ(asked, "fr");
    // The user id is stored before the switch starts, but the "login" option and the success event
    // wait until the switch reports that it is done.
    EXPECT_EQ(LocalStorage::currentUserId(), 31);
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(LocalStorage::getGlobalOption("login").isNullish());
    switched();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(LocalStorage::getGlobalOption("login").toString(), "guest");
}

// resync() returns false both when the provider has made no login yet and when init() with an
// unknown name has left no current provider. Neither case may send a login request.
TEST_F(SocialAPITest, NoProviderOrNoRequestRenewsNothing) {
    EXPECT_FALSE(SocialAPI::resync());
    EXPECT_FALSE(SocialAPI::init("nope"));
    EXPECT_EQ(SocialAPI::currentSocialAPI(), nullptr);
    EXPECT_FALSE(SocialAPI::resync());
    EXPECT_FALSE(SocialAPI::login());
    EXPECT_FALSE(SocialAPI::isLoggedIn());
    frame();
    EXPECT_EQ(logins(), 0);
}

TEST_F(SocialAPITest, ExpiredKeyOnBothChannelsRenewsOnceAndRetriesWithTheNewKey) {
    SocialAPI::login();
    frame();
    answerLogin(rt::Value::object({{"userId", ME}, {"authKey", "KEY-A"}, {"ZRLanguage", "en"}}));
    Player::me()->AMFUserId = ME;

    Player::me()->refreshTokens();
    CallManager::httpGet("stats/whatever");
    frame();
    // The same expiry arrives twice in one frame, as a fault code string on the remoting channel
    // and as a number in the JSON reply. Only one login may follow, which makes two in all with
    // the first one.
    http.fault("getTokens", "40002");
    http.replyHttp("stats/whatever", R"({"error":"authKey expired","errorCode":40002})");
    frame();
    EXPECT_EQ(logins(), 2);
    EXPECT_TRUE(SocialAPI::loginInFlight());
    // Nothing more while the renewal is under way.
    EXPECT_TRUE(SocialAPI::resync());
    frame();
    EXPECT_EQ(logins(), 2);
    // The renewal must identify the player by the device, since the stored KEY-A is the very key
    // that was refused.
    EXPECT_FALSE(loginCarriesAKey());
    EXPECT_EQ(loginFields()["deviceId"].toString(), "DEVICE-SECRET-123");
    answerLogin(rt::Value::object({{"userId", ME}, {"authKey", "KEY-B"}, {"ZRLanguage", "en"}}));
    EXPECT_FALSE(ServiceManager::renewalPending());
    // Gives both refused calls time to go out again. They must then carry KEY-B and not the key
    // they were first sent with.
    advance(4000);
    ASSERT_TRUE(http.hasCall("getTokens"));
    EXPECT_EQ(http.call("getTokens").authKey, "KEY-B");
    int retried = http.findRequest("stats/whatever");
    ASSERT_GE(retried, 0);
    bool newKey = false;
    for (const auto& [name, value] : http.pending[retried].request.headers) {
        newKey = newKey || (name == "authKey" && value == "KEY-B");
    }
    EXPECT_TRUE(newKey);
    http.reply("getTokens", rt::Value::object({{"tokens", 3}}));
    EXPECT_EQ(Player::me()->nbTokens, 3);
    // The guard lasts only as long as the renewal: a later expiry logs in again.
    EXPECT_TRUE(SocialAPI::resync());
    frame();
    EXPECT_EQ(logins(), 3);
}

TEST_F(SocialAPITest, FusionFailureWithoutErrorShowsNothingAndFailsOnce) {
    int failed = 0;
    SocialAPI::onTransitionFailed().add([&](const rt::Value&) { ++failed; });
    EXPECT_TRUE(SocialAPI::transitionTo("guest"));
    // A null error still ends the transition as failed, but shows no message: the only events are
    // the wait and its end. The second dispatch finds no transition to fail, so the count stays at
    // 1.
    SocialAPI::onLoginFailed().dispatch(rt::Value::object({{"error", rt::Value::null()}}));
    SocialAPI::onLoginFailed().dispatch(rt::Value::object({{"error", "LOGIN_FAILED"}}));
    EXPECT_EQ(events, (std::vector<std::string>{"wait CONNECTING", "stopWait"}));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(SocialAPI::transitionTo("facebook"));
}

TEST_F(SocialAPITest, FusionSwitchesTheAccountAndEndsWhenFriendsAndPopupAreDone) {
    Player::me()->AMFUserId = 11;
    // Gives the old account some events, so that the check below can see them dropped when the
    // user id changes from 11 to 12.
    Player::me()->events.emplace();
    int succeeded = 0;
    SocialAPI::onTransitionSuccess().add([&](const rt::Value& r) {
        EXPECT_EQ(r["welcomeTokens"].toNumber(), 5);
        ++succeeded;
    });
    SocialAPI::transitionTo("guest");
    // The success event is dispatched directly, without a login reply, so the key that a real
    // login would have stored is set by hand.
    LocalStorage::setGlobalOption("authKey", "K");
    SocialAPI::onLoginSuccess().dispatch(rt::Value::object({{"userId", 12}, {"welcomeTokens", 5}}));
    EXPECT_EQ(Player::me()->AMFUserId, 12);
    EXPECT_FALSE(Player::me()->events.has_value());
    frame();
    // The steps follow one another: the player's info is answered first, then the friends. The
    // popup is there by then, but success is held back until it is closed.
    http.reply("getInfo", R"(<GET_INFO OK="Y"/>)");
    frame();
    http.reply("getFriends", rt::Value::object());
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].popupId, "popup_message_fusion_welcome");
    EXPECT_EQ(succeeded, 0);
    services.messages[0].onClosed();
    EXPECT_EQ(succeeded, 1);
}

TEST_F(SocialAPITest, GuestInviteOffersTheSocialNetworkAndNeverCallsBack) {
    bool called = false;
    // A guest has nobody to invite, so the call is answered with an offer to connect. It returns
    // true although the callback will not run, so callers must not wait for it.
    EXPECT_TRUE(SocialAPI::inviteFriends(InviteParams{"hud", {}, {}, {}},
                                         [&](const rt::Value&) { called = true; }));
    EXPECT_EQ(events, (std::vector<std::string>{"fbConnect guest"}));
    EXPECT_FALSE(called);
    EXPECT_TRUE(SocialAPI::canShare(SocialAPI::CHANNEL_SMS));
    EXPECT_FALSE(SocialAPI::canShare("FAX"));
}

TEST_F(SocialAPITest, FriendsUploadPostsOneFieldPerFriendThenLoadsTheRegistry) {
    loggedIn();
    SocialAPI::userData() = rt::Value::object({{"userId", ME}});
    // Cleared first, so that the check at the end shows the upload itself set it.
    SocialAPI::friendsAsyncDone = false;
    int calls = 0;
    SocialAPI::setFriendAsync({R"({"id":"1"})", R"({"id":"2"})"}, [&] { ++calls; });
    frame();
    int i = http.findRequest("go/setFriendsAsync");
    ASSERT_GE(i, 0);
    // Each friend's JSON is its own "data[]" field, and userId comes last. In the encoded text
    // %5B%5D is "[]", %7B and %7D are the braces, %22 is a quote and %3A a colon.
    EXPECT_EQ(
        http.pending[i].request.body,
        "data%5B%5D=%7B%22id%22%3A%221%22%7D&data%5B%5D=%7B%22id%22%3A%222%22%7D&userId=4242");
    http.replyHttp("go/setFriendsAsync", R"({"ok":true})");
    frame();
    EXPECT_TRUE(SocialAPI::friendsAsyncDone);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(http.hasCall("getFriends"));
}

}  // namespace
}  // namespace velto::test
