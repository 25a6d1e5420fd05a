#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Launcher.h"
#include "Main.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/MouseEvent.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/ApplicationTest.h"
#include "support/DevServerProcess.h"
#include "support/GoldenImage.h"
#include "support/RecordingServices.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/page/Pages.h"

namespace velto {
namespace {

// The whole client from the login page to the home page; a run ends and the next one starts
// on the same store and device.
class LoginE2ETest : public test::ApplicationTest {
  protected:
    void launch() {
        ApplicationTest::launch("android", [this](Main&) {
            pages = Navigation::pageChanged().add(
                [this](const std::string& name) { announced.push_back(name); });
        });
    }
    // The application quits: the store reaches the disk, nothing else is kept.
    void endRun() {
        quit();
        pages.disconnect();
        announced.clear();
    }
    void TearDown() override {
        pages.disconnect();
        ApplicationTest::TearDown();
    }
    // A store from an earlier run on this target, before the application opens it.
    void seedStore(const std::function<void()>& fill) {
        LocalStorage::setup("VELTO");
        LocalStorage::setGlobalOption("lastTarget", "deve");
        fill();
        LocalStorage::close();
    }

    static std::shared_ptr<LoginPage> loginPage() {
        return std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    }
    static bool atHome() { return Navigation::currentPageName() == HomePage::NAME; }
    // The home page's load done: profile, tokens, friends and the weekly ranking.
    static bool homeLoaded() {
        auto* home = HomePage::instance();
        return atHome() && home && home->rankingLoaded() && Player::me()->nbTokens > 0 &&
               FriendsManager::state() == FriendsManager::STATE_DONE;
    }
    static std::string storedKey() {
        return LocalStorage::getGlobalOption(LocalStorage::SECRET_KEY).toString();
    }
    void clickGuest() {
        auto page = loginPage();
        ASSERT_TRUE(page);
        tap(page->findChild<rt::DisplayObject>("btnGuest"));
    }
    // A fresh store to the home page through the guest button.
    void firstRun() {
        launch();
        ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        ASSERT_EQ(LocalStorage::currentUserId(), 0);
        clickGuest();
        ASSERT_TRUE(loginPage()->connecting());
        ASSERT_TRUE(runUntil(homeLoaded)) << Navigation::currentPageName();
        passIntro();
    }

    std::vector<std::string> announced;
    rt::ScopedConnection pages;
};

TEST_F(LoginE2ETest, AFreshStoreLogsInAsAGuestAndLoadsTheHomePage) {
    firstRun();
    const double userId = LocalStorage::currentUserId();
    EXPECT_GE(userId, 700001);
    EXPECT_EQ(Player::me()->AMFUserId, userId);
    EXPECT_EQ(storedKey().size(), 32u);
    EXPECT_EQ(LocalStorage::getGlobalOption("login").toString(), "guest");
    EXPECT_TRUE(Player::me()->ranking);
    auto* home = HomePage::instance();
    EXPECT_EQ(home->txtUserName()->text(), Player::me()->pseudo());
    EXPECT_EQ(home->txtTokens()->text(), Texts::get("HOME_TOKENS", Player::me()->nbTokens));
    EXPECT_EQ(home->txtLevel()->text(), Texts::get("HOME_LEVEL", Player::me()->level));
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_EQ(Navigation::previousPage()->pageName(), LoginPage::NAME);
    // The session key stays out of the log, and so does the device id in the login's lines.
    std::string log = Log::bufferToString();
    EXPECT_EQ(log.find(storedKey()), std::string::npos);
    ASSERT_FALSE(Device::deviceID.empty());
    std::size_t start = 0;
    int loginLines = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        std::string line = log.substr(start, end == std::string::npos ? end : end - start);
        if (line.find("[LoginPage::") != std::string::npos) {
            ++loginLines;
            EXPECT_EQ(line.find(Device::deviceID), std::string::npos) << line;
        }
        start = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_GE(loginLines, 3);
}

TEST_F(LoginE2ETest, TheNextRunReusesTheStoredUserAndGoesHomeAtOnce) {
    firstRun();
    const double userId = LocalStorage::currentUserId();
    const std::string firstKey = storedKey();
    endRun();

    launch();
    int logins = 0;
    bool homeBeforeLogin = false;
    auto success = SocialAPI::onLoginSuccess().add([&](const rt::Value&) {
        ++logins;
        homeBeforeLogin = homeBeforeLogin || (logins == 1 && atHome());
    });
    ASSERT_TRUE(runUntil([] { return atHome(); }));
    // The login page handed over within its own entry, before the automatic login answered.
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(Navigation::previousPage()->pageName(), LoginPage::NAME);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), LoginPage::NAME), 0);
    EXPECT_EQ(Player::me()->AMFUserId, userId);
    ASSERT_TRUE(runUntil(homeLoaded));
    ASSERT_TRUE(runUntil([&] { return logins == 1; }));
    EXPECT_TRUE(homeBeforeLogin);
    EXPECT_EQ(LocalStorage::currentUserId(), userId);
    EXPECT_NE(storedKey(), firstKey);
    EXPECT_EQ(PopupManager::numPopups(), 0u) << logTail();
}

TEST_F(LoginE2ETest, AnExpiredKeyOnTheProfileLoadIsRenewedOnceAndTheLoadRetried) {
    firstRun();
    const std::string oldKey = storedKey();
    int renewals = 0;
    auto success = SocialAPI::onLoginSuccess().add([&](const rt::Value&) { ++renewals; });
    control(R"({"removeSession": ")" + oldKey + R"("})");
    // Entering the home page again reloads the profile with the forgotten key.
    Player::me()->nbTokens = 0;
    ASSERT_TRUE(Navigation::go(HomePage::NAME));
    ASSERT_TRUE(runUntil(homeLoaded));
    EXPECT_EQ(renewals, 1);
    EXPECT_NE(storedKey(), oldKey);
    EXPECT_EQ(storedKey().size(), 32u);
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_TRUE(atHome());
}

// The login page at rest as a fresh store shows it, in each shipped language.
TEST_F(LoginE2ETest, TheLoginPageInEnglishAndInFrench) {
    const struct {
        const char* lang;
        const char* golden;
    } cases[] = {{"en", "loginPageEn"}, {"fr", "loginPageFr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        endRun();
        seedStore([&] { LocalStorage::setGlobalOption("lang", c.lang); });
        launch();
        ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        ASSERT_EQ(Texts::lang(), c.lang);
        for (int i = 0; i < 5; ++i) {
            frame();
        }
        host.step(1);
        EXPECT_TRUE(test::matchesGolden(host.surface(), c.golden));
    }
}

}  // namespace
}  // namespace velto
