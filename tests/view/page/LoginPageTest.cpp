/*
 * Checks how the login page chooses between an automatic login and the guest or Facebook buttons,
 * and how it recovers when a login fails. Fake providers count the calls they get and never finish
 * a login, so a test ends one itself by storing a user id or by dispatching a failure. The page
 * looks for a stored id at its entry and then on each frame, and goes home once it finds one.
 * Settings, stored options and the device type are static and must be set before enterLogin(). A
 * derived fixture repeats this in debug mode for the developer tools, and a last test checks the
 * symbols themselves.
 */
#include "view/page/LoginPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/apprate/RateAPI.h"
#include "classes/social/ISocial.h"
#include "classes/social/SocialAPI.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/input/Keyboard.h"
#include "utils/Log.h"
#include "utils/components/ActionButton.h"
#include "utils/keyboard/VKeyboard.h"
#include "view/DialogWorld.h"
#include "view/Interface.h"
#include "view/Tooltip.h"
#include "view/popup/PopupError.h"

namespace velto {
namespace {

// A provider that records what the page asks of it.
class FakeProvider : public ISocial {
  public:
    // With starts false, init() reports that the provider cannot be used, while the attempt is
    // still counted.
    explicit FakeProvider(std::string name, bool starts = true)
        : name_(std::move(name)), starts_(starts) {}
    bool init() override {
        ++inits;
        return starts_;
    }
    // Accepts the login but stores no user id and announces no result. The page therefore stays in
    // its connecting state until the test decides how the login ends.
    bool login(const rt::Value&) override {
        ++logins;
        return true;
    }
    bool logout() override { return true; }
    bool inviteFriends(const std::optional<InviteParams>&, InviteCallback) override {
        return false;
    }
    bool canPublishAction() override { return false; }
    bool publishAction(const rt::Value&) override { return false; }
    bool publishActions() override { return false; }
    bool isLoggedIn() override { return false; }
    std::optional<std::string> getProfilePictureUrl(const std::string&) override {
        return std::nullopt;
    }
    bool canShare(const std::string&) override { return false; }
    void share(const std::string&, const std::string&, const std::string&,
               const std::string&) override {}
    bool resync() override { return false; }
    std::string name() const override { return name_; }

    int inits = 0;
    int logins = 0;

  private:
    std::string name_;
    bool starts_;
};

// Stands for the page after the login: it only counts its arrivals.
class FakeHome : public IPage {
  public:
    void init(const PageData&) override {}
    void enter(const PageData&) override { ++entries; }
    bool exit(const std::string&) override { return true; }
    std::string pageName() const override { return "home"; }
    rt::DisplayObjectPtr display() override { return nullptr; }
    int entries = 0;
};

class LoginPageTest : public test::DialogWorld {
  protected:
    // The static services are reset before anything is registered with them, because state from
    // another test would change what the page decides. The order matters: providers and pages are
    // registered after the resets, and the interface is initialised once it is on the stage.
    void SetUp() override {
        DialogWorld::SetUp();
        Log::reset();
        Navigation::reset();
        SocialAPI::reset();
        Player::resetForTests();
        Tooltip::reset();
        VKeyboard::reset();
        Updater::init({}, false);
        // Mobile is the base case because there the stored way of logging in is respected; desktop
        // goes to the social login whatever is stored.
        Device::type = Device::TYPE_MOBILE;
        Config::setValue("FB_LOGIN_ENABLED", true);
        home = std::make_shared<FakeHome>();
        guest = std::make_shared<FakeProvider>("guest");
        facebook = std::make_shared<FakeProvider>("facebook");
        Navigation::registerPage(LoginPage::NAME, [] { return std::make_shared<LoginPage>(); });
        Navigation::registerPage("home", [this] { return home; });
        SocialAPI::addSocialAPI(guest);
        SocialAPI::addSocialAPI(facebook);
        ui = Interface::create();
        stage->addChild(ui);
        ui->init();
    }
    // The interface is disposed of before the services and the stage it was built on. The home
    // factory captures this fixture, so Navigation has to be reset as well.
    void TearDown() override {
        ui->dispose();
        ui.reset();
        Navigation::reset();
        SocialAPI::reset();
        Player::resetForTests();
        Tooltip::reset();
        VKeyboard::reset();
        RateAPI::reset();
        DialogWorld::TearDown();
    }

    // Fetches the page by its name and not as the current page, because the entry may already have
    // moved on to home. The tests can then still inspect the login page they went through.
    std::shared_ptr<LoginPage> enterLogin() {
        EXPECT_TRUE(Navigation::go(LoginPage::NAME));
        return std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    }
    // One frame at 30 per second. The update runs the page's per-frame check for a stored user id,
    // so an id stored by a test has no effect until this is called.
    void frame() {
        clock.advance(1000.0 / 30);
        Updater::update();
    }
    // The child must exist: the result of findPath() is used without a null check.
    static bool visible(const std::shared_ptr<LoginPage>& page, const char* child) {
        return page->findPath(child)->visible();
    }
    // Announces a failure on the shared signal, as a provider would, without involving either
    // fake.
    static void fail(const rt::Value& failure) { SocialAPI::onLoginFailed().dispatch(failure); }
    static std::shared_ptr<PopupError> errorShown() {
        for (auto& c : PopupManager::openContainers()) {
            if (c->popup()->name == "connection_failed") {
                return std::dynamic_pointer_cast<PopupError>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }

    std::shared_ptr<FakeHome> home;
    std::shared_ptr<FakeProvider> guest;
    std::shared_ptr<FakeProvider> facebook;
    std::shared_ptr<Interface> ui;
};

// The stored id is found during the entry itself, so go() for the login page ends on home. The
// per-frame check must not be left running, or the next frame would enter home a second time; the
// count after frame() guards against that.
TEST_F(LoginPageTest, AStoredUserIdGoesHomeWithinTheEntryBeforeAnyFrame) {
    LocalStorage::setCurrentUserId(700123);
    auto page = enterLogin();
    EXPECT_EQ(Navigation::currentPageName(), "home");
    EXPECT_EQ(home->entries, 1);
    EXPECT_EQ(Player::me()->AMFUserId, 700123);
    EXPECT_FALSE(page->checkingEachFrame());
    frame();
    EXPECT_EQ(home->entries, 1);
}

TEST_F(LoginPageTest, TheStoredWayDecidesTheAutomaticLogin) {
    struct Case {
        const char* name;
        const char* way;  // "" for none
        // Three states: no value leaves the option unset and so tests the default, which is to
        // skip the page, while true or false is stored as given.
        std::optional<bool> skipLoginPage;
        bool desktop;
        int guestLogins;
        // The two ways are counted differently: a started guest login shows as a call to login(),
        // a started Facebook login as a call to init().
        int facebookInits;
    };
    const Case cases[] = {
        {"no way stored", "", std::nullopt, false, 0, 0},
        {"guest, skip by default", "guest", std::nullopt, false, 1, 0},
        {"guest, skip off", "guest", false, false, 0, 0},
        {"facebook", "facebook", std::nullopt, false, 0, 1},
        {"desktop always social", "guest", std::nullopt, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the whole fixture for each row, as the counters, the stored options and the
        // page would otherwise carry over. The device type has to be set after this, since SetUp()
        // puts it back to mobile.
        TearDown();
        SetUp();
        Device::type = c.desktop ? Device::TYPE_DESKTOP : Device::TYPE_MOBILE;
        if (*c.way) {
            LocalStorage::setGlobalOption("login", c.way);
        }
        if (c.skipLoginPage) {
            LocalStorage::setGlobalOption("skipLoginPage", *c.skipLoginPage);
        }
        auto page = enterLogin();
        EXPECT_EQ(guest->logins, c.guestLogins);
        EXPECT_EQ(facebook->inits, c.facebookInits);
        // One flag drives the checks below: while a login runs, the spinner shows and the buttons
        // are hidden, otherwise the reverse. For "guest, skip off" the counts are 0 + 0, so the
        // buttons must be visible; for "desktop always social" they are 0 + 1, so they must not.
        bool started = c.guestLogins + c.facebookInits > 0;
        EXPECT_EQ(page->connecting(), started);
        EXPECT_EQ(ui->isWaiting(), started);
        EXPECT_EQ(visible(page, "btnGuest"), !started);
        EXPECT_EQ(visible(page, "clipTitle"), !started);
        EXPECT_EQ(Navigation::currentPageName(), "login");
    }
}

TEST_F(LoginPageTest, AUserIdStoredByTheLoginIsSeenOnTheNextFrame) {
    LocalStorage::setGlobalOption("login", "guest");
    auto page = enterLogin();
    ASSERT_TRUE(page->checkingEachFrame());
    frame();
    EXPECT_EQ(Navigation::currentPageName(), "login");
    LocalStorage::setCurrentUserId(700999);
    // Storing the id does not navigate by itself. The change waits for the next frame, and the
    // per-frame check stops once it has led home.
    EXPECT_EQ(Navigation::currentPageName(), "login");
    frame();
    EXPECT_EQ(Navigation::currentPageName(), "home");
    EXPECT_EQ(Player::me()->AMFUserId, 700999);
    EXPECT_FALSE(page->checkingEachFrame());
}

TEST_F(LoginPageTest, ACodedFailureBringsTheChoiceBackWithItsErrorDialog) {
    LocalStorage::setGlobalOption("login", "guest");
    auto page = enterLogin();
    ASSERT_TRUE(page->connecting());
    // The code in the failure selects the message: LOGIN_FAILED is shown with the text
    // MSG_ERROR_LOGIN_FAILED.
    fail(rt::Value::object({{"error", "LOGIN_FAILED"}}));
    EXPECT_FALSE(page->connecting());
    EXPECT_FALSE(ui->isWaiting());
    EXPECT_TRUE(visible(page, "btnGuest"));
    EXPECT_TRUE(visible(page, "btnFacebook"));
    auto dialog = errorShown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->txtMessage()->text(), Texts::get("MSG_ERROR_LOGIN_FAILED"));
    EXPECT_EQ(dialog->txtTitle()->text(), Texts::get("ERROR"));
}

TEST_F(LoginPageTest, AFailureWithoutACodeOnlyBringsTheChoiceBack) {
    LocalStorage::setGlobalOption("login", "facebook");
    auto page = enterLogin();
    ASSERT_TRUE(page->connecting());
    // The error key is present but null, which counts as no code: the choice comes back just the
    // same, without a dialog.
    fail(rt::Value::object({{"error", rt::Value::null()}}));
    EXPECT_FALSE(page->connecting());
    EXPECT_TRUE(visible(page, "btnFacebook"));
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(PopupManager::numPopups(), 0u);
}

// The login page object still exists after the move to home, so a failure announced then could
// reach it. It must neither open a dialog nor change the page.
TEST_F(LoginPageTest, AFailureWhileAnotherPageIsShownIsNotTheLoginPages) {
    LocalStorage::setCurrentUserId(700123);
    auto page = enterLogin();
    ASSERT_EQ(Navigation::currentPageName(), "home");
    fail(rt::Value::object({{"error", "LOGIN_FAILED"}}));
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_EQ(Navigation::currentPageName(), "home");
}

TEST_F(LoginPageTest, AProviderThatCannotStartLeavesTheChoiceAsItIs) {
    // Removes the two providers of the fixture, so the one that refuses to start is the only
    // Facebook provider. The page must then behave as if no login had been tried: no spinner,
    // visible buttons and no error.
    SocialAPI::reset();
    auto absent = std::make_shared<FakeProvider>("facebook", false);
    SocialAPI::addSocialAPI(absent);
    LocalStorage::setGlobalOption("login", "facebook");
    auto page = enterLogin();
    EXPECT_EQ(absent->inits, 1);
    EXPECT_FALSE(page->connecting());
    EXPECT_FALSE(ui->isWaiting());
    EXPECT_TRUE(visible(page, "btnFacebook"));
    EXPECT_EQ(PopupManager::numPopups(), 0u);
}

TEST_F(LoginPageTest, WithoutTheSocialChoiceItsChildrenStayHiddenAndTheGuestMovesUp) {
    Config::setValue("FB_LOGIN_ENABLED", false);
    auto page = enterLogin();
    // A page that was built but never entered still has its original layout, which gives the
    // reference positions without writing them into the test.
    auto fresh = std::make_shared<LoginPage>();
    EXPECT_DOUBLE_EQ(page->findPath("btnGuest")->y(), fresh->findPath("btnGuest")->y() - 100);
    EXPECT_DOUBLE_EQ(page->findPath("bgGuest")->y(), fresh->findPath("bgGuest")->y() - 100);
    // A failed login shows the buttons again, and that is where the disabled Facebook children
    // could reappear by mistake. The guest button must come back alone.
    page->connectAsGuest();
    fail(rt::Value::object({{"error", "LOGIN_FAILED"}}));
    for (const char* child : {"btnFacebook", "txtFacebook1", "txtFacebook2", "bgFB"}) {
        EXPECT_FALSE(visible(page, child)) << child;
    }
    EXPECT_TRUE(visible(page, "btnGuest"));
}

TEST_F(LoginPageTest, OutsideDebugModeTheToolsAreHiddenAndTheStoreKept) {
    LocalStorage::setGlobalOption("authKey", "kept");
    // The key is well formed and the user list is valid, so debug mode being off is the one reason
    // left for ignoring them.
    Config::setValue("DEBUG_AUTH_KEY", "0123456789abcdef0123456789abcdef");
    Config::setValue("TEST_USERLIST", "11#$$#alice");
    auto page = enterLogin();
    for (const char* child : {"btnTest", "txtTest", "btnErase", "txtLoginAs"}) {
        EXPECT_FALSE(visible(page, child)) << child;
    }
    EXPECT_TRUE(page->testUserButtons().empty());
    EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), "kept");
}

TEST_F(LoginPageTest, TheGuestLoginKeepsTheDeviceIdOutOfTheLog) {
    Device::deviceID = "device-secret-1234";
    LocalStorage::setGlobalOption("login", "guest");
    enterLogin();
    ASSERT_EQ(guest->logins, 1);
    std::string log = Log::bufferToString();
    // Proves that the guest login did write to the log; without it, the absence of the device id
    // would mean nothing.
    EXPECT_NE(log.find("[LoginPage::connectAsGuest]"), std::string::npos);
    EXPECT_EQ(log.find("device-secret-1234"), std::string::npos);
}

class LoginPageDebugTest : public LoginPageTest {
  protected:
    void SetUp() override {
        LoginPageTest::SetUp();
        Config::setDEBUG(true);
        // Entries are separated by commas, and each one holds a user id and a pseudo joined by
        // #$$#.
        Config::setValue("TEST_USERLIST", "11#$$#alice,12#$$#bob");
    }
};

// The last player comes first, followed by the list in reverse: "alice, bob" gives carol, bob,
// alice. The first button is at 240 - 60 - 30 = 150 and each further one 50 higher, so at 100 and
// 50. A click only stores the user's id, 12 for bob, and the next frame goes home with it.
TEST_F(LoginPageDebugTest, TestUsersStackUpFromTheBottomWithTheLastPlayerFirst) {
    LocalStorage::setGlobalOption("lastPlayerUsed",
                                  rt::Value::object({{"AMFUserId", 77}, {"pseudo", "carol"}}));
    auto page = enterLogin();
    const auto& buttons = page->testUserButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->label(), "carol");
    EXPECT_EQ(buttons[1]->label(), "bob");
    EXPECT_EQ(buttons[2]->label(), "alice");
    EXPECT_DOUBLE_EQ(buttons[0]->y(), 240 - 60 - 30);
    EXPECT_DOUBLE_EQ(buttons[1]->y(), buttons[0]->y() - 50);
    EXPECT_DOUBLE_EQ(buttons[2]->y(), buttons[1]->y() - 50);
    EXPECT_DOUBLE_EQ(buttons[0]->width(), 160);
    EXPECT_DOUBLE_EQ(buttons[0]->height(), 30);
    EXPECT_EQ(buttons[0]->parent(), page.get());

    click(std::static_pointer_cast<rt::MovieClip>(buttons[1]));
    EXPECT_EQ(Navigation::currentPageName(), "login");
    frame();
    EXPECT_EQ(Navigation::currentPageName(), "home");
    EXPECT_EQ(Player::me()->AMFUserId, 12);
}

TEST_F(LoginPageDebugTest, TestUserEntriesWithoutAUserIdAreSkipped) {
    // Each entry fails for its own reason: no separator, empty, id zero, and an id that is not a
    // number. Only 31 is kept, and the bad entries around it do not stop the parsing.
    Config::setValue("TEST_USERLIST", "dev1,,0#$$#zero,31#$$#dana,x9#$$#eve");
    auto users = LoginPage::testUsers();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].userId, 31);
    EXPECT_EQ(users[0].pseudo, "dana");
}

TEST_F(LoginPageDebugTest, TheDebugKeyComesFromTheSettingAndTheUserIsForgotten) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    // In debug mode a valid key outranks the stored user: the id is erased during the entry, so
    // the page stays on login where it would otherwise go home at once. The key is stored but must
    // not appear in the log.
    LocalStorage::setCurrentUserId(700123);
    Config::setValue("DEBUG_AUTH_KEY", key);
    auto page = enterLogin();
    EXPECT_EQ(Navigation::currentPageName(), "login");
    EXPECT_EQ(LocalStorage::currentUserId(), 0);
    EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), key);
    EXPECT_EQ(Log::bufferToString().find(key), std::string::npos);
    for (const char* child : {"btnTest", "txtTest", "btnErase", "txtLoginAs"}) {
        EXPECT_TRUE(visible(page, child)) << child;
    }
}

TEST_F(LoginPageDebugTest, AMalformedOrMissingDebugKeyStoresNothing) {
    // Compared with the accepted key of 32 lowercase hexadecimal digits, these differ in one way
    // or another: upper case, too short, or other characters. The first row leaves the setting
    // unset. In each case the earlier key must survive.
    for (const char* bad : {"", "0123456789ABCDEF0123456789ABCDEF", "0123", "not-a-key"}) {
        SCOPED_TRACE(bad);
        TearDown();
        // SetUp() is virtual, so this runs the debug fixture's version and debug mode is on again
        // for each row.
        SetUp();
        LocalStorage::setGlobalOption("authKey", "previous");
        if (*bad) {
            Config::setValue("DEBUG_AUTH_KEY", bad);
        }
        enterLogin();
        EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), "previous");
    }
}

TEST_F(LoginPageDebugTest, EraseClearsTheStoreAndComesBackOnTheNextEntry) {
    auto page = enterLogin();
    LocalStorage::setGlobalOption("mute", true);
    auto erase = page->findChild<rt::MovieClip>("btnErase");
    EXPECT_EQ(Tooltip::textIdOf(erase), "Effacer les données locales");
    click(erase);
    EXPECT_FALSE(erase->visible());
    EXPECT_TRUE(LocalStorage::getGlobalOption("mute").isNullish());
    // Leaves for home and comes back, since the erase button stays hidden until the page is
    // entered again. The id is then set to 0, or the new entry would go straight home.
    LocalStorage::setCurrentUserId(5);
    frame();
    ASSERT_EQ(Navigation::currentPageName(), "home");
    LocalStorage::setCurrentUserId(0);
    Navigation::go(LoginPage::NAME);
    EXPECT_TRUE(erase->visible());
}

TEST_F(LoginPageDebugTest, EnterInTheLoginFieldTakesThatUserId) {
    auto page = enterLogin();
    auto field = page->findChild<rt::TextField>("txtLoginAs");
    struct Case {
        const char* text;
        std::uint32_t key;
        double stored;
    };
    // The rows share one page and run in this order: the two that must store nothing come first,
    // so the expected 0 is not disturbed by an id stored earlier. Both an empty field and a key
    // other than Enter leave the id alone.
    const Case cases[] = {{"", rt::Keyboard::ENTER, 0},
                          {"4321", rt::Keyboard::SPACE, 0},
                          {"4321", rt::Keyboard::ENTER, 4321}};
    for (const Case& c : cases) {
        field->setText(c.text);
        rt::KeyboardEvent e(rt::KeyboardEvent::KEY_DOWN, c.key);
        field->dispatchEvent(e);
        EXPECT_EQ(LocalStorage::currentUserId(), c.stored) << c.text << " " << c.key;
    }
    frame();
    EXPECT_EQ(Player::me()->AMFUserId, 4321);
}

TEST_F(LoginPageDebugTest, TheTestButtonOpensTheOnScreenKeyboardOnItsField) {
    // The fixture resets the keyboard, so it needs a stage again before the button can open it.
    VKeyboard::setStage(stage);
    auto page = enterLogin();
    click(page->findChild<rt::MovieClip>("btnTest"));
    EXPECT_EQ(VKeyboard::target(), page->findChild<rt::TextField>("txtTest"));
}

// Needs no fixture, as it looks at the symbol data and not at a running page. The text field
// factory is installed before any clip is created, so that the children can be found as TextField.
// A missing child is reported by symbol and name here, instead of as a null pointer in some page
// test.
TEST(LoginPageSymbols, EveryChildTheLoginAndHomePagesDriveIsThere) {
    rt::TextField::installSymbolFactory();
    rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
    const std::vector<std::string> button = {"__label"};
    struct Contract {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    };
    const Contract contracts[] = {
        {"mcLoginPage",
         {"btnGuest", "btnGuest.__label", "txtGuest1", "bgGuest", "btnFacebook",
          "btnFacebook.__label", "txtFacebook1", "txtFacebook2", "bgFB", "clipTitle", "btnTest",
          "btnTest.__label", "txtTest", "btnErase", "btnErase.__label", "txtLoginAs"},
         {}},
        {"mcHomePage", {"txtUserName", "txtLevel", "txtTokens"}, {}},
        {"mcActionButton", {"bg", "__label"}, {}},
    };
    for (const Contract& c : contracts) {
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        EXPECT_TRUE(missing.empty()) << c.symbol << " " << ::testing::PrintToString(missing);
    }
    // One title frame per language, labelled with its code.
    auto title = rt::SymbolLibrary::shared()
                     .createClip("mcLoginPage")
                     ->findChild<rt::MovieClip>("clipTitle");
    ASSERT_TRUE(title);
    // The title is a clip with one labelled frame per language, so a language without its label
    // could not be shown.
    for (const char* lang : {"en", "fr"}) {
        EXPECT_TRUE(Tools::hasLabel(title, lang)) << lang;
    }
    auto field = rt::SymbolLibrary::shared()
                     .createClip("mcLoginPage")
                     ->findChild<rt::TextField>("txtLoginAs");
    // The field has to accept typing, since the debug login reads the user id from it.
    EXPECT_TRUE(field->isInput());
}

}  // namespace
}  // namespace velto
