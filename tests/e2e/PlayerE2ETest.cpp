/*
 * Takes a guest account through login, profile, rankings, a change of name and the renewal of a
 * lost session. SetUp puts the client's services in place, start() then loads the configuration
 * and selects the guest login, and loginAsGuest() has to follow before a test asks for player
 * data. The session key in LocalStorage links the steps: login writes it, and the tests compare
 * its value before and after to tell a new session from an old one. Answers come back
 * asynchronously, so each step waits on a flag set by its callback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/GuestAPI.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/FramePumps.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/DevServerTest.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// A guest's life against the development server: login, profile, balances, friends and
// rankings, over the real HTTP layer.
class PlayerE2ETest : public test::DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        LocalStorage::setup("VELTO");
        transport.attachToFramePumps();
        Updater::init({}, false);
        Texts::setLang("en");
        CallManager::setup(server.baseUrl(), 2, 10000);
        // The same version is passed to loadConfig in start(); change the two together.
        services.version = "1.3.300";
        services.platform = "ANDROID";
        services.provider = "Google";
        services.install();
        SessionRenewal::install(std::make_shared<SocialRenewal>());
        // The process id and test name make each test its own guest: process 4711 gives
        // "e2e-device-4711-" and the test's name. Within one test the id stays fixed, so a second
        // login finds the same account.
        Device::deviceID = "e2e-device-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // An expired key logs in again as the application does.
    struct SocialRenewal : ISessionRenewal {
        bool renew() override { return SocialAPI::resync(); }
    };
    test::RecordingServices services;

    // The order matters: the addresses come from the configuration, and the guest API has to be
    // registered before init() can pick it by name.
    void start() {
        loadConfig("1.3.300");
        // Replaces the server's base address that SetUp used before any configuration was loaded.
        CallManager::setBaseUrl(*Config::getStr("SITE_URL"));
        ServiceManager::init(*Config::getStr("AMFPHP_HOST") + *Config::getStr("AMFPHP_GATEWAY"),
                             Config::getNum("CALL_TIMEOUT"), 0,
                             Config::getNum("MAX_CONCURRENT_CALLS"));
        SocialAPI::addSocialAPI(std::make_shared<GuestAPI>());
        ASSERT_TRUE(SocialAPI::init("guest"));
    }

    // The guest login of a fresh store, as the login page runs it.
    void loginAsGuest() {
        // 0 means still waiting, 1 success and -1 failure, so the wait ends either way and the
        // check after it tells which.
        int done = 0;
        auto success = SocialAPI::onLoginSuccess().addOnce([&](const rt::Value&) { ++done; });
        auto failed = SocialAPI::onLoginFailed().addOnce([&](const rt::Value&) { done = -1; });
        ASSERT_TRUE(SocialAPI::login());
        ASSERT_TRUE(runUntil([&] { return done != 0; }));
        // Only one of the two handlers is expected to fire; the other would keep a reference to
        // done after this method returns.
        success.disconnect();
        failed.disconnect();
        ASSERT_EQ(done, 1);
        // The player object gets its id from the store here, as the tests read it from
        // Player::me().
        Player::me()->AMFUserId = static_cast<int>(LocalStorage::currentUserId());
    }

    std::string storedKey() { return LocalStorage::getGlobalOption("authKey").toString(); }
};

TEST_F(PlayerE2ETest, FreshStoreLogsInAsGuestAndLoadsProfileTokensFriendsAndRankings) {
    start();
    ASSERT_EQ(LocalStorage::currentUserId(), 0);
    loginAsGuest();
    const int userId = Player::me()->AMFUserId;
    EXPECT_GE(userId, 700001);
    const std::string key = storedKey();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(LocalStorage::getGlobalOption("login").toString(), "guest");

    bool loaded = false;
    // The callback covers the profile alone; tokens and friends are waited for separately, with a
    // balance above zero as the sign that the tokens have arrived.
    Player::me()->getInfos([&](const Player::Xml&) { loaded = true; });
    ASSERT_TRUE(runUntil([&] {
        return loaded && Player::me()->nbTokens > 0 &&
               FriendsManager::state() == FriendsManager::STATE_DONE;
    }));
    const auto& me = Player::me();
    EXPECT_EQ(me->xp, 120);
    EXPECT_EQ(me->level, 2);
    // A fresh account has played nothing yet.
    EXPECT_EQ(me->stats["nbGames"].toNumber(), 0);
    EXPECT_EQ(me->stats["nbGamesWon"].toNumber(), 0);
    EXPECT_TRUE(me->events.has_value());
    EXPECT_EQ(me->nbTokens, 20);
    EXPECT_GT(me->dtNextToken, 0);
    EXPECT_TRUE(FriendsManager::getFriendByUserId(900002)->isBuddy);
    EXPECT_EQ(FriendsManager::getFriendsToInvite().size(), 1u);

    bool ranked = false;
    EXPECT_TRUE(me->getRanking([&] { ranked = true; }));
    ASSERT_TRUE(runUntil([&] { return ranked && RankingManager::rankingData().isObject(); }));
    EXPECT_EQ(me->rankDiff, 1);
    EXPECT_EQ(RankingManager::rankingData()["global"]["myRank"].toNumber(), 120);

    // Starts undefined, so any reply at all ends the wait, even one that refuses the name.
    rt::Value saved;
    me->savePseudo("e2eplayer", [&](const rt::Value& r) { saved = r; });
    ASSERT_TRUE(runUntil([&] { return !saved.isUndefined(); }));
    EXPECT_TRUE(saved["result"].toBoolean());
    EXPECT_EQ(me->pseudo(), "e2eplayer");
    // The raw field carries the user id in front of the name: user 700001 would hold
    // "700001e2eplayer", and pseudo() returns it without the number.
    EXPECT_EQ(me->_pseudo, std::to_string(userId) + "e2eplayer");

    // Another device is another guest; the same device is the same account with a new key.
    me->events.reset();
    loginAsGuest();
    EXPECT_EQ(Player::me()->AMFUserId, userId);
    EXPECT_NE(storedKey(), key);

    // The secrets stay out of the log, and the store that holds them is the owner's alone.
    std::string log = Log::bufferToString();
    // Both keys are looked for, since two logins have happened by now.
    EXPECT_EQ(log.find(storedKey()), std::string::npos);
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(log.find(Device::deviceID), std::string::npos);
    int files = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
        if (f.is_regular_file()) {
            struct stat st {};
            ASSERT_EQ(stat(f.path().c_str(), &st), 0);
            // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and
            // write for the owner only.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path();
            ++files;
        }
    }
    // An empty folder would otherwise pass the loop without checking anything.
    EXPECT_GE(files, 1);
}

TEST_F(PlayerE2ETest, ExpiredKeyOnGetInfoLeadsToOneRenewalAndARetryWithTheNewKey) {
    start();
    loginAsGuest();
    const std::string oldKey = storedKey();
    int renewals = 0;
    // Added after the first login, so it counts renewals only.
    SocialAPI::onLoginSuccess().add([&](const rt::Value&) { ++renewals; });
    // The server forgets the session while the client still holds its key, so the next call is
    // answered as expired.
    control(rt::Value::object({{"removeSession", oldKey}}));

    bool loaded = false;
    int errors = 0;
    // The error handler ends the wait early if the retry fails too.
    Player::me()->getInfos([&](const Player::Xml&) { loaded = true; },
                           [&](const rt::Value&) { ++errors; });
    ASSERT_TRUE(runUntil([&] { return loaded || errors > 0; }, 4000));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(errors, 0);
    // A retry that still sent the old key would fault again and push this above one.
    EXPECT_EQ(renewals, 1);
    EXPECT_NE(storedKey(), oldKey);
    EXPECT_FALSE(storedKey().empty());
}

}  // namespace
}  // namespace velto
