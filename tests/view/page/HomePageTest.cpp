#include "view/page/HomePage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "classes/IWayInPopups.h"
#include "classes/Navigation.h"
#include "classes/PlayerWorld.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "support/GoldenImage.h"
#include "utils/Device.h"
#include "utils/Tools.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"

namespace velto {
namespace {

const char* const PROFILE =
    R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242abc" XP="120" XP_LVL="2"/></GET_INFO>)";

// Counts its arrivals: the disconnection's destination.
class FakeLogin : public IPage {
  public:
    void init(const PageData&) override {}
    void enter(const PageData&) override { ++entries; }
    bool exit(const std::string&) override { return true; }
    std::string pageName() const override { return "login"; }
    rt::DisplayObjectPtr display() override { return nullptr; }
    int entries = 0;
};

// Counts the play chooser's openings; the other popups stay as the stand-in has them.
class ChooserCounter : public StandInWayInPopups {
  public:
    void showPlaylists() override { ++opened; }
    int opened = 0;
};

// The home page over the real remoting channel on the fake transport, with the root UI layer
// for its spinner and the popups.
class HomePageTest : public test::PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        static const bool loaded = [] {
            rt::TextField::installSymbolFactory();
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            return true;
        }();
        (void)loaded;
        std::ifstream in(VELTO_DATA_DIR "/texts/en/texts.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Texts::processFile("texts.xml", text.str());
        rt::Tweener::reset();
        Tools::reset();
        PopupManager::reset();
        Navigation::reset();
        stage = rt::Stage::create(800, 480);
        ui = Interface::create();
        stage->addChild(ui);
        ui->init();
        PopupManager::setLayer(ui->container_popups());
        Navigation::registerPage("login", [this] { return login; });
        Navigation::registerPage(HomePage::NAME, [] { return std::make_shared<HomePage>(); });
        loggedIn();
        LocalStorage::setGlobalOption("login", "guest");
        // Events already known: the profile reply is the whole refresh.
        Player::me()->events.emplace();
        WayInPopups::install(chooser);
    }
    void TearDown() override {
        Navigation::reset();
        PopupManager::reset();
        ui->dispose();
        ui.reset();
        Tools::reset();
        rt::Tweener::reset();
        PlayerWorld::TearDown();
    }

    HomePage* enterHome() {
        EXPECT_TRUE(Navigation::go(HomePage::NAME));
        frame();
        return HomePage::instance();
    }
    void failGetInfo() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(http.hasCall("getInfo")) << attempt;
            http.fault("getInfo", "DB_DOWN");
            advance(attempt < 2 ? 2000 : 10);
        }
    }
    static std::shared_ptr<PopupError> errorShown() {
        for (auto& c : PopupManager::openContainers()) {
            if (c->popup()->name == "connection_failed") {
                return std::dynamic_pointer_cast<PopupError>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }
    void expectDisconnected() {
        EXPECT_EQ(Navigation::currentPageName(), "login");
        EXPECT_EQ(login->entries, 1);
        EXPECT_EQ(LocalStorage::currentUserId(), 0);
        EXPECT_TRUE(LocalStorage::getGlobalOption("login").isNullish());
        EXPECT_EQ(Player::me()->AMFUserId, 0);
    }

    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<Interface> ui;
    std::shared_ptr<FakeLogin> login = std::make_shared<FakeLogin>();
    std::shared_ptr<ChooserCounter> chooser = std::make_shared<ChooserCounter>();
};

TEST_F(HomePageTest, EntryLoadsTheProfileUnderTheSpinnerThenTheRanking) {
    auto* home = enterHome();
    ASSERT_TRUE(home);
    EXPECT_TRUE(ui->isWaiting());
    EXPECT_EQ(ui->connecting()->findChild<rt::TextField>("txtLabel")->text(),
              Texts::get("LOADING"));
    ASSERT_TRUE(http.hasCall("getInfo"));
    EXPECT_FALSE(http.hasCall("getRanking"));
    http.reply("getInfo", PROFILE);
    frame();
    EXPECT_FALSE(ui->isWaiting());
    EXPECT_EQ(home->txtUserName()->text(), "abc");
    EXPECT_EQ(home->txtLevel()->text(), "Level 2");
    http.reply("getFriends", rt::Value::object());
    frame();
    ASSERT_TRUE(http.hasCall("getRanking"));
    EXPECT_FALSE(home->rankingLoaded());
    http.reply("getRanking", "<WEEKLY_RANKING/>");
    frame();
    EXPECT_TRUE(home->rankingLoaded());
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_EQ(Navigation::currentPageName(), "home");
}

TEST_F(HomePageTest, TheTokensFieldFollowsTheProfile) {
    auto* home = enterHome();
    Player::me()->nbTokens = 7;
    Player::updated().dispatch();
    EXPECT_EQ(home->txtTokens()->text(), "7 tokens");
    Player::me()->nbTokens = 1;
    Player::updated().dispatch();
    EXPECT_EQ(home->txtTokens()->text(), "1 token");
}

TEST_F(HomePageTest, AFailedFirstLoadShowsTheErrorAndLeavesHalfASecondLater) {
    enterHome();
    failGetInfo();
    auto dialog = errorShown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->txtMessage()->text(), Texts::get("LOGIN_ERROR"));
    EXPECT_FALSE(ui->isWaiting());
    advance(HomePage::DISCONNECT_DELAY_MS - 30);
    EXPECT_EQ(Navigation::currentPageName(), "home");
    advance(30);
    expectDisconnected();
}

TEST_F(HomePageTest, AFailedReloadOfAKnownPlayerStays) {
    Player::me()->setPseudo("4242abc");
    enterHome();
    failGetInfo();
    EXPECT_TRUE(errorShown());
    advance(2000);
    EXPECT_EQ(Navigation::currentPageName(), "home");
    EXPECT_EQ(LocalStorage::currentUserId(), ME);
}

TEST_F(HomePageTest, AProfileReplyNotOkShowsLoginFailedAndDisconnects) {
    enterHome();
    http.reply("getInfo", R"(<GET_INFO OK="N"><PLAYER_INFO ADMIN_FLG="N"/></GET_INFO>)");
    frame();
    auto dialog = errorShown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->txtMessage()->text(), Texts::get("MSG_ERROR_LOGIN_FAILED"));
    expectDisconnected();
    EXPECT_FALSE(http.hasCall("getRanking"));
}

TEST_F(HomePageTest, LeavingStopsTheSpinnerAndDropsTheLateReply) {
    enterHome();
    ASSERT_TRUE(ui->isWaiting());
    Navigation::go("login");
    EXPECT_FALSE(ui->isWaiting());
    http.reply("getInfo", R"(<GET_INFO OK="N"/>)");
    frame();
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_EQ(LocalStorage::currentUserId(), ME);
}

TEST_F(HomePageTest, ThePlayButtonAndAPlayAgainArrivalOpenTheChooser) {
    auto* home = enterHome();
    EXPECT_EQ(home->homeCount(), 1);
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    home->btnSelectMode()->dispatchEvent(click);
    EXPECT_EQ(chooser->opened, 1);
    EXPECT_TRUE(LocalStorage::getUserOption("tutoPlay", false).toBoolean());
    Navigation::go("login");
    // Off the page the button is not listened to.
    home->btnSelectMode()->dispatchEvent(click);
    EXPECT_EQ(chooser->opened, 1);
    PageData again;
    again.value = rt::Value::object({{"playGame", true}});
    ASSERT_TRUE(Navigation::go(HomePage::NAME, again));
    EXPECT_EQ(chooser->opened, 2);
    EXPECT_EQ(home->homeCount(), 2);
}

TEST_F(HomePageTest, TheFirstProfileShowsThePseudoAndThePointerOnlyBeforeAnyGame) {
    auto* home = enterHome();
    auto tuto = home->findChild<rt::DisplayObject>("btnSelectMode.tuto");
    EXPECT_FALSE(home->txtUserName()->visible());
    Player::me()->stats = rt::Value::object({{"nbGames", 0}});
    http.reply("getInfo", PROFILE);
    frame();
    EXPECT_TRUE(home->txtUserName()->visible());
    EXPECT_TRUE(tuto->visible());
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    home->btnSelectMode()->dispatchEvent(click);
    EXPECT_FALSE(tuto->visible());
}

// Which replies stop the sequence with a notice, and which notice.
struct ReplyCase {
    const char* name;
    bool mobile;
    const char* attributes;
    const char* popup;  // "" when the sequence goes on to the ranking
    const char* message;
};

class HomePageReplyTest : public HomePageTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HomePageReplyTest, OutdatedClientsAndDeactivatedAccountsStopTheSequence) {
    const ReplyCase& c = GetParam();
    Device::type = c.mobile ? Device::TYPE_MOBILE : Device::TYPE_DESKTOP;
    auto* home = enterHome();
    ASSERT_TRUE(http.hasCall("getInfo"));
    http.reply("getInfo", std::string(R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242abc" )") +
                              c.attributes + "/></GET_INFO>");
    frame();
    if (http.hasCall("getFriends")) {
        http.reply("getFriends", rt::Value::object());
        frame();
    }
    if (http.hasCall("getRanking")) {
        http.reply("getRanking", "<WEEKLY_RANKING/>");
        frame();
    }
    if (std::string(c.popup).empty()) {
        EXPECT_EQ(PopupManager::numPopups(), 0u);
        EXPECT_TRUE(home->rankingLoaded());
    } else {
        EXPECT_FALSE(home->rankingLoaded());
        ASSERT_TRUE(PopupManager::isOpened(c.popup) || PopupManager::isInQueue(c.popup));
        ASSERT_EQ(PopupManager::numPopups(), 1u);
        for (auto& open : PopupManager::openContainers()) {
            auto message = std::dynamic_pointer_cast<PopupMessage>(open->popup()->iPopup);
            ASSERT_TRUE(message);
            // The temporary notice fills in the duration after its first words.
            std::string expected = Texts::get(c.message);
            EXPECT_EQ(message->txtMessage()->text().substr(0, 12), expected.substr(0, 12));
        }
    }
    Device::type = Device::TYPE_DESKTOP;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HomePageReplyTest,
    ::testing::Values(
        ReplyCase{"NoServerVersion", false, R"(MIN_SWF_VERSION="9.0.0")", "", ""},
        ReplyCase{"NoServerVersionOnMobile", true, R"(MIN_SWF_VERSION="9.0.0")", "", ""},
        ReplyCase{"DesktopOnePatchBehind", false, R"(SWF_VERSION="1.3.301")",
                  "popup_version_outdated", "POPUP_VERSION_OUTDATED_MESSAGE"},
        ReplyCase{"DesktopUpToDate", false, R"(SWF_VERSION="1.3.300")", "", ""},
        ReplyCase{"MobileBelowTheServerOnly", true,
                  R"(SWF_VERSION="1.4.0" MIN_SWF_VERSION="1.3.0")", "", ""},
        ReplyCase{"MobileWithoutMinimum", true, R"(SWF_VERSION="1.4.0")", "", ""},
        ReplyCase{"MobileBelowTheMinimum", true, R"(SWF_VERSION="1.4.0" MIN_SWF_VERSION="1.3.301")",
                  "popup_version_outdated", "POPUP_MOBILE_VERSION_OUTDATED_MESSAGE"},
        ReplyCase{"Deactivated", false, R"(DEL_FLG="Y")", "popup_account_deactivated",
                  "POPUP_ACCOUNT_DEACTIVATED_MESSAGE"},
        ReplyCase{"DeactivatedForNow", false, R"(DEL_FLG="Y" DEL_TIMELEFT="7200")",
                  "popup_account_deactivated", "POPUP_ACCOUNT_TEMP_DEACTIVATED_MESSAGE"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// A close-all ends the notice that cannot be dismissed: the support page, and no new notice.
TEST_F(HomePageTest, AClosedDeactivationNoticeIsNotRaisedAgain) {
    enterHome();
    http.reply("getInfo", R"(<GET_INFO OK="Y"><PLAYER_INFO DEL_FLG="Y"/></GET_INFO>)");
    frame();
    ASSERT_TRUE(PopupManager::isOpened("popup_account_deactivated"));
    PopupManager::closeAll();
    frame();
    for (auto& open : PopupManager::openContainers()) {
        EXPECT_FALSE(open->isOpened()) << open->popup()->name;
    }
    EXPECT_FALSE(PopupManager::isInQueue("popup_account_deactivated"));
}

// The page as a player with a profile sees it.
TEST_F(HomePageTest, TheHomePageLooksAsItsGoldenPicture) {
    enterHome();
    http.reply("getInfo", PROFILE);
    frame();
    Player::me()->nbTokens = 12;
    Player::updated().dispatch();
    rt::HeadlessHost host(stage);
    auto page = Navigation::page(HomePage::NAME)->display();
    page->setPosition(400, 240);
    stage->addChildAt(page, 0);
    host.step();
    EXPECT_TRUE(test::matchesGolden(host.surface(), "homePage"));
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        host.writePng(std::string(out) + "/home-unit.png");
    }
}

}  // namespace
}  // namespace velto
