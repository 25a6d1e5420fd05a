/*
 * Drives the home page over a fake transport and a hand-moved clock, and checks what a server
 * reply, a click or an elapsed delay leaves on screen. A test enters home through Navigation,
 * answers the pending getInfo, getFriends or getRanking call itself, then advances a frame so that
 * the page can react. Player, LocalStorage, Navigation, PopupManager and Device are static state
 * shared by page and tests, so the fixtures prepare them before the entry and the tests read them
 * back afterwards. A base fixture has a guest with known events; a second one builds on it for a
 * player without any game, and two table-driven suites extend them.
 */
#include "view/page/HomePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "classes/IWayInPopups.h"
#include "classes/Navigation.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/ITrackerBackEnd.h"
#include "classes/tracker/TrackerAPI.h"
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
#include "view/Tooltip.h"
#include "view/home/HomeScreen.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupTuto.h"
#include "view/popup/PopupYesNo.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// The pseudo starts with digits on purpose: the page must show "abc" for "4242abc". XP_LVL gives
// the "Level 2" text.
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

// Counts the play chooser's openings and notes the codes the code entry is asked to join; the
// other popups stay as the stand-in has them.
class ChooserCounter : public StandInWayInPopups {
  public:
    void showPlaylists() override { ++opened; }
    void showJoinPrivateGame(const std::optional<std::string>& code, bool, bool queued,
                             std::function<void(std::optional<GameData>)>) override {
        // A missing code is noted as an empty entry instead of being dropped, so an unexpected
        // opening still changes the list. The suffix carries the flag: code ABC with queued true
        // becomes "ABC queued", and one comparison then checks the codes, their order and the
        // flag. The callback is not run, so no game follows.
        joins.push_back(code.value_or("") + (queued ? " queued" : ""));
    }
    int opened = 0;
    std::vector<std::string> joins;
};

// The home page over the real remoting channel on the fake transport, with the root UI layer
// for its spinner and the popups.
class HomePageTest : public test::WayInWorld {
  protected:
    // The login factory hands out the fixture's own object, so its arrival count can be read by
    // the test after the page has been left. Home gets a real page. Everything here has to be in
    // place before enterHome(), because the entry itself sends the first call.
    void SetUp() override {
        WayInWorld::SetUp();
        Navigation::registerPage("login", [this] { return login; });
        Navigation::registerPage(HomePage::NAME, [] { return std::make_shared<HomePage>(); });
        // Gives the disconnection something to erase: expectDisconnected() checks that this option
        // is gone.
        LocalStorage::setGlobalOption("login", "guest");
        // Events already known: the profile reply is the whole refresh.
        Player::me()->events.emplace();
        WayInPopups::install(chooser);
    }
    // The login factory captures this fixture, and Navigation is static, so its registrations must
    // not outlive the test.
    void TearDown() override {
        Navigation::reset();
        WayInWorld::TearDown();
    }

    // Time for the tweens too, as the frame host moves them.
    void play(double ms) {
        // Clock and tweens move together in 10 ms steps, so timers and animations interleave as
        // they would over many frames instead of jumping to the end. A length that is not a
        // multiple of 10 is rounded up: 25 runs the steps at 0, 10 and 20 and moves the clock by
        // 30 ms.
        for (double t = 0; t < ms; t += 10) {
            advance(10);
            rt::Tweener::update(clock.now());
        }
    }
    // Returns a bare pointer that the caller does not own. The frame after the navigation lets the
    // entry's calls reach the transport, so hasCall() can be asked right away. A refused
    // navigation is recorded as a failure but does not stop the test, since ASSERT macros need a
    // function returning void.
    HomePage* enterHome() {
        EXPECT_TRUE(Navigation::go(HomePage::NAME));
        frame();
        return HomePage::instance();
    }
    void failGetInfo() {
        // The load is given up after three faulted calls. The first two turns advance 2000 ms so
        // that the retry goes out, which the assertion of the next turn confirms; the last turn
        // needs 10 ms to deliver the final fault. A failed ASSERT here leaves this helper, not the
        // calling test.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(http.hasCall("getInfo")) << attempt;
            http.fault("getInfo", "DB_DOWN");
            advance(attempt < 2 ? 2000 : 10);
        }
    }
    // Looks among the open containers, so a dialog still waiting in the queue is not found. The
    // result is also null when the popup of that name is not a PopupError.
    static std::shared_ptr<PopupError> errorShown() {
        for (auto& c : PopupManager::openContainers()) {
            if (c->popup()->name == "connection_failed") {
                return std::dynamic_pointer_cast<PopupError>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }
    // A disconnection means more than a change of page: the stored user id, the stored way of
    // logging in and the id used for remote calls must all be cleared, or the login page could
    // send the player straight back. The count must be exactly 1, so a test calling this must not
    // have visited login before.
    void expectDisconnected() {
        EXPECT_EQ(Navigation::currentPageName(), "login");
        EXPECT_EQ(login->entries, 1);
        EXPECT_EQ(LocalStorage::currentUserId(), 0);
        EXPECT_TRUE(LocalStorage::getGlobalOption("login").isNullish());
        EXPECT_EQ(Player::me()->AMFUserId, 0);
    }

    std::shared_ptr<FakeLogin> login = std::make_shared<FakeLogin>();
    std::shared_ptr<ChooserCounter> chooser = std::make_shared<ChooserCounter>();
};

// Walks the loading sequence one reply at a time. The spinner goes away with the profile and does
// not wait for the friends or the ranking, while rankingLoaded() turns true only with the
// ranking's own reply. The ranking must not be asked for before the profile is in.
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
    // Before any profile reply the card shows no default figure.
    EXPECT_FALSE(home->txtTokens()->visible());
    EXPECT_FALSE(home->txtLevel()->visible());
    // Stands for a profile reply without using the transport. Changing the player shows nothing by
    // itself: the card is redrawn when updated() is dispatched, so each change below is followed
    // by a dispatch. The values 7 and 1 cover the plural and the singular wording.
    Player::me()->infoLoaded = true;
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
    // Brackets the delay from both sides. failGetInfo() already spent 10 ms after the last fault,
    // so this step ends 20 ms before DISCONNECT_DELAY_MS has passed, and the next 30 ms end 10 ms
    // after it. A delay that is noticeably shorter or longer fails one of the two checks.
    advance(HomePage::DISCONNECT_DELAY_MS - 30);
    EXPECT_EQ(Navigation::currentPageName(), "home");
    advance(30);
    expectDisconnected();
}

TEST_F(HomePageTest, AFailedReloadOfAKnownPlayerStays) {
    // A pseudo set before the entry is what makes the player known. The same three faults then
    // still show the error, but the page stays and the user id is kept.
    Player::me()->setPseudo("4242abc");
    enterHome();
    failGetInfo();
    EXPECT_TRUE(errorShown());
    advance(2000);
    EXPECT_EQ(Navigation::currentPageName(), "home");
    EXPECT_EQ(LocalStorage::currentUserId(), ME);
}

// A refusal from the server differs from a failed transport: there is no retry and no delay, and
// one frame after the reply the player is already on the login page with the dialog still open.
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
    // The late reply is a refusal because that one would leave traces: handled by mistake, it
    // would open the login-failed dialog and erase the user id. Both checks below look for those
    // traces.
    http.reply("getInfo", R"(<GET_INFO OK="N"/>)");
    frame();
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    EXPECT_EQ(LocalStorage::currentUserId(), ME);
}

// The chooser opens in two ways, by the button and by an arrival whose data holds playGame. The
// home object is kept between visits, so the pointer taken at the first entry stays usable and
// homeCount() goes from 1 to 2 on it.
TEST_F(HomePageTest, ThePlayButtonAndAPlayAgainArrivalOpenTheChooser) {
    auto* home = enterHome();
    EXPECT_EQ(home->homeCount(), 1);
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    home->btnSelectMode()->dispatchEvent(click);
    EXPECT_EQ(chooser->opened, 1);
    // The default passed here is the opposite of the expected value, so an option that was never
    // stored fails the check.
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
    // Zero games must be known before the reply arrives, since the reply is what makes the page
    // decide whether to show the pointer. The first click on the play button then hides it.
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
// The header's disconnect button asks first; only the question's yes logs out, and a question
// closed by anything else (its other button, the back key, a close-all) keeps the player home.
TEST_F(HomePageTest, TheDisconnectButtonAsksAndOnlyYesLogsOut) {
    enterHome();
    play(200);
    auto button = std::dynamic_pointer_cast<rt::MovieClip>(ui->hudItems().at("disconnect"));
    ASSERT_TRUE(button);
    EXPECT_EQ(Tooltip::textIdOf(button), Texts::get("TOOLTIP_DISCONNECT"));
    // The case that leaves comes last, because the others need to find the player still at home.
    // They share one page and one login count, which the final expectDisconnected() expects to be
    // 1.
    const struct {
        const char* how;
        bool leaves;
    } cases[] = {{"cancel", false}, {"back", false}, {"closeAll", false}, {"yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        click(button);
        // Time for the question to finish opening before its buttons are used; the same wait after
        // the answer lets it finish closing before isOpened() is asked.
        play(600);
        std::shared_ptr<PopupYesNo> question;
        for (auto& open : PopupManager::openContainers()) {
            if (open->popup()->name == HomePage::DISCONNECT_POPUP) {
                question = std::dynamic_pointer_cast<PopupYesNo>(open->popup()->iPopup);
            }
        }
        ASSERT_TRUE(question);
        EXPECT_EQ(question->txtMessage()->text(), Texts::get("POPUP_DISCONNECT_MESSAGE"));
        EXPECT_EQ(question->btnNo()->findChild<rt::TextField>("__label")->text(),
                  Texts::get("CANCEL"));
        // A std::string makes the comparisons below compare text; on two const char pointers, ==
        // would compare addresses.
        std::string how = c.how;
        if (how == "cancel") {
            click(question->btnNo());
        } else if (how == "back") {
            Main::callButtonBackHandler();
        } else if (how == "closeAll") {
            PopupManager::closeAll();
        } else {
            click(question->btnYes());
        }
        play(600);
        EXPECT_FALSE(PopupManager::isOpened(HomePage::DISCONNECT_POPUP));
        EXPECT_EQ(Navigation::currentPageName(), c.leaves ? "login" : HomePage::NAME);
    }
    expectDisconnected();
    // Off the home page the button no longer asks the home page's question.
    click(button);
    play(600);
    EXPECT_FALSE(PopupManager::isOpened(HomePage::DISCONNECT_POPUP));
}

// One profile reply and its expected outcome. The attributes are pasted into the PLAYER_INFO
// element, popup is the id of the notice, and message is a text id looked up through Texts, not
// the wording itself.
struct ReplyCase {
    const char* name;
    bool mobile;
    const char* attributes;
    const char* popup;  // "" when the sequence goes on to the ranking
    const char* message;
};

// Inherits the whole fixture, so SetUp() and TearDown() run again for each row and no popup or
// player state passes from one row to the next.
class HomePageReplyTest : public HomePageTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HomePageReplyTest, OutdatedClientsAndDeactivatedAccountsStopTheSequence) {
    const ReplyCase& c = GetParam();
    // Device::type is static and has to be set before the entry, as the version rules depend on
    // it. It is put back to desktop at the end for the tests that follow.
    Device::type = c.mobile ? Device::TYPE_MOBILE : Device::TYPE_DESKTOP;
    auto* home = enterHome();
    ASSERT_TRUE(http.hasCall("getInfo"));
    http.reply("getInfo", std::string(R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242abc" )") +
                              c.attributes + "/></GET_INFO>");
    frame();
    // Answered only if asked: a reply that stops the sequence may leave these calls unsent, and
    // the same body has to serve both outcomes.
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
        // A notice may be showing or still queued, and either counts. The total of exactly one
        // also rules out a second notice beside the expected one.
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

// The rows pin down the version rules. On desktop, SWF_VERSION 1.3.300 passes and 1.3.301 stops
// the sequence, so one patch is enough. On mobile, SWF_VERSION 1.4.0 alone passes, and also with a
// minimum of 1.3.0; it takes a minimum of 1.3.301 to stop. Without SWF_VERSION, even a minimum of
// 9.0.0 is ignored. For a deactivated account, DEL_TIMELEFT chooses the temporary wording over the
// permanent one.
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
    // The list can still hold containers that are on their way out, so each one is asked whether
    // it is opened instead of expecting an empty list.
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
    NewsItem news;
    news.displayMode = NewsItem::SCREEN;
    news.title = "Tonight: 80s hits";
    news.details = "Every evening at 9 pm, a special game of the greatest hits of the 80s.";
    std::vector<NewsItem> list{news};
    // The call takes the address of a local list, which stays in scope until after the picture is
    // drawn.
    HomeScreen::instance()->setNewsList(&list);
    // Long enough for the entry animations to settle, so the picture does not depend on the moment
    // it is taken.
    play(2000);
    rt::HeadlessHost host(stage);
    auto page = Navigation::page(HomePage::NAME)->display();
    page->setPosition(400, 240);
    // Index 0 puts the page beneath everything already on the stage, so the interface layer is
    // drawn over it.
    stage->addChildAt(page, 0);
    host.step();
    EXPECT_TRUE(test::matchesGolden(host.surface(), "homePage"));
    // Saves a copy for viewing when the variable names a directory. It has no influence on the
    // result of the test.
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        host.writePng(std::string(out) + "/home-unit.png");
    }
}

// The first connection of a player who never watched the intro: the welcome tutorial is
// queued, and once it closes the pointer bounces back under the play button.
class HomeFirstConnectionTest : public HomePageTest {
  protected:
    // CAN_PLAY and zero games make this a first connection. The two settings give the events their
    // numbers: intro 1 is the entry "E1" in the player's events, so a test that inserts "E1"
    // before arriving keeps the intro out of its way.
    void SetUp() override {
        HomePageTest::SetUp();
        Config::setValue("CAN_PLAY", "Y");
        Config::setValue("EVENT_INTRO_WATCHED", 1);
        Config::setValue("EVENT_LOW_CPU_WARNING", 2);
        Player::me()->stats = rt::Value::object({{"nbGames", 0}});
    }
    // Enters home and answers the profile with these attributes.
    HomePage* arrive(const std::string& attributes = "") {
        auto* home = enterHome();
        http.reply("getInfo", R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242abc" )" + attributes +
                                  "/></GET_INFO>");
        frame();
        return home;
    }
};

// A returning player whose events come back after the tokens: the set-up waits for the events,
// so the intro they already watched is not shown again.
TEST_F(HomeFirstConnectionTest, TheSetUpWaitsForTheEventsEvenWhenTheTokensAnswerFirst) {
    // Undoes the base fixture's empty set of events. Empty means known and without events, while
    // no value means not loaded yet, and this second state makes the page ask for getEvent.
    Player::me()->events.reset();
    auto* home = arrive();
    ASSERT_TRUE(http.hasCall("getEvent"));
    ASSERT_TRUE(http.hasCall("getTokens"));
    http.reply("getTokens", rt::Value::object({{"tokens", 5}, {"coins", 0}}));
    frame();
    EXPECT_FALSE(home->tuto()->visible()) << "no set-up before the events";
    // The reply lists event 1, the watched intro. Had the set-up run with the tokens, it would
    // have found no such event, shown the intro and reported it through burnEvent; the checks
    // below exclude both.
    http.reply("getEvent", rt::Value::array({1}));
    frame();
    if (http.hasCall("getNews")) {
        http.reply("getNews", rt::Value::array());
        frame();
    }
    play(500);
    EXPECT_FALSE(PopupManager::isOpened("popup_tuto_intro") ||
                 PopupManager::isInQueue("popup_tuto_intro"));
    EXPECT_FALSE(http.hasCall("burnEvent"));
    EXPECT_TRUE(home->tuto()->visible()) << "the set-up ran once the events were in";
}

TEST_F(HomeFirstConnectionTest, TheIntroShowsOnceAndItsCloseBouncesThePointerIn) {
    auto* home = arrive();
    ASSERT_TRUE(PopupManager::isOpened("popup_tuto_intro") ||
                PopupManager::isInQueue("popup_tuto_intro"));
    // The intro counts as watched as soon as it is raised, before the player closes it, both
    // locally and through the burnEvent call.
    EXPECT_TRUE(Player::me()->getEvent("EVENT_INTRO_WATCHED"));
    EXPECT_TRUE(http.hasCall("burnEvent"));
    // Default and expected value are opposite again, so this proves that false was really stored.
    EXPECT_FALSE(LocalStorage::getUserOption("tutoPlay", true).toBoolean());
    play(1000);
    std::shared_ptr<PopupTuto> tuto;
    for (auto& c : PopupManager::openContainers()) {
        if (c->popup()->name == "popup_tuto_intro") {
            tuto = std::dynamic_pointer_cast<PopupTuto>(c->popup()->iPopup);
        }
    }
    ASSERT_TRUE(tuto);
    EXPECT_TRUE(tuto->welcome());
    // Taken before the close, because closing the intro moves the pointer away. It is then hidden
    // at x 500, visible again within 1050 ms, and back at this position after another 1100 ms.
    const double restX = home->tuto()->x();
    rt::MouseEvent click(rt::MouseEvent::CLICK);
    tuto->btnPlay()->dispatchEvent(click);
    frame();
    EXPECT_FALSE(home->tuto()->visible());
    EXPECT_DOUBLE_EQ(home->tuto()->x(), 500);
    play(1050);
    EXPECT_TRUE(home->tuto()->visible());
    play(1100);
    EXPECT_DOUBLE_EQ(home->tuto()->x(), restX);
    // A later arrival is no first connection: no second intro.
    Navigation::go("login");
    enterHome();
    http.reply("getInfo", PROFILE);
    play(1000);
    EXPECT_FALSE(PopupManager::isOpened("popup_tuto_intro"));
    EXPECT_FALSE(PopupManager::isInQueue("popup_tuto_intro"));
}

// Which branch the profile reply takes on a first connection, and what it leaves on screen.
struct BranchCase {
    const char* name;
    const char* attributes;
    bool introWatched;
    std::vector<std::string> popups;  // open and queued ids
    // Whether the ranking ends up loaded, which tells if the sequence ran to its end.
    bool ranking;
};

class HomeBranchTest : public HomeFirstConnectionTest,
                       public ::testing::WithParamInterface<BranchCase> {};

TEST_P(HomeBranchTest, TheReplyDecidesWhatFollowsTheFirstConnection) {
    const BranchCase& c = GetParam();
    // Has to precede the arrival, since the set-up triggered by the profile reply reads the
    // events.
    if (c.introWatched) {
        Player::me()->events->insert("E1");
    }
    auto* home = arrive(c.attributes);
    if (http.hasCall("getFriends")) {
        http.reply("getFriends", rt::Value::object());
        frame();
    }
    if (http.hasCall("getRanking")) {
        http.reply("getRanking", "<WEEKLY_RANKING/>");
        frame();
    }
    EXPECT_EQ(home->rankingLoaded(), c.ranking);
    std::vector<std::string> seen;
    // Open popups are all collected, then the expected ids are looked up in the queue. Both lists
    // are sorted before they are compared, which removes the order from the result.
    for (auto& open : PopupManager::openContainers()) {
        seen.push_back(open->popup()->name);
    }
    for (const auto& id : c.popups) {
        if (PopupManager::isInQueue(id)) {
            seen.push_back(id);
        }
    }
    // The set-up and the reply are independent listeners of one refresh: either may queue first.
    std::vector<std::string> expected = c.popups;
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

// The intro and the notices do not exclude each other: a first connection with an outdated version
// has both popups and no ranking. A watched intro leaves no popup at all and the ranking still
// loads.
INSTANTIATE_TEST_SUITE_P(
    Branches, HomeBranchTest,
    ::testing::Values(BranchCase{"FirstConnection", "", false, {"popup_tuto_intro"}, true},
                      BranchCase{"IntroAlreadyWatched", "", true, {}, true},
                      BranchCase{"VersionTooOld",
                                 R"(SWF_VERSION="9.0.0")",
                                 false,
                                 {"popup_tuto_intro", "popup_version_outdated"},
                                 false},
                      BranchCase{"Deactivated",
                                 R"(DEL_FLG="Y")",
                                 false,
                                 {"popup_tuto_intro", "popup_account_deactivated"},
                                 false}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

TEST_F(HomeFirstConnectionTest, ClosingTheOutdatedNoticeHandsOverToTheShell) {
    // With the intro out of the way, the outdated notice is opened at once instead of possibly
    // waiting behind it.
    Player::me()->events->insert("E1");
    arrive(R"(SWF_VERSION="9.0.0")");
    play(1000);
    ASSERT_TRUE(PopupManager::isOpened("popup_version_outdated"));
    PopupManager::close("popup_version_outdated");
    play(1000);
    EXPECT_EQ(count("forceReloadGame"), 1);
    EXPECT_EQ(count("exitApplication false"), 1);
}

TEST_F(HomeFirstConnectionTest, ALaunchCodeJoinsItsGameOnceAndALaterLinkJoinsItsOwn) {
    Player::me()->events->insert("E1");
    services.launchParameters.set("code", "ABC");
    arrive();
    // The launch code is joined on arrival and then removed from the launch parameters. That
    // removal is what keeps the second visit, and the invoke without a link that follows it, from
    // joining ABC again.
    EXPECT_EQ(chooser->joins, (std::vector<std::string>{"ABC queued"}));
    EXPECT_TRUE(services.launchParameters["code"].isNullish());
    // Back home from a game: the same code is not joined again.
    Navigation::go("login");
    enterHome();
    services.invoked.dispatch();
    play(HomePage::INVOKE_DELAY_MS + 20);
    EXPECT_EQ(chooser->joins.size(), 1u);
    // A link brings its own code, 500 ms after the invoke.
    services.lastInvoke = 1000;
    // Shows how the code is cut out of a link: it need not be the first parameter, %5A is decoded
    // to Z, and the second question mark ends the value. "code=XY%5A?x=1" therefore gives XYZ. The
    // waits then check 20 ms before the delay and 20 ms after it.
    services.lastInvokeEvent = rt::Value::array({"velto://join?room=2&code=XY%5A?x=1"});
    services.invoked.dispatch();
    play(HomePage::INVOKE_DELAY_MS - 20);
    EXPECT_EQ(chooser->joins.size(), 1u);
    play(40);
    EXPECT_EQ(chooser->joins, (std::vector<std::string>{"ABC queued", "XYZ queued"}));
    // The same invoke seen again joins nothing more.
    HomePage::instance()->checkGameCode();
    EXPECT_EQ(chooser->joins.size(), 2u);
}

// An install referrer that carries a private-game code.
class ReferrerTracker : public NullTrackerBackEnd {
  protected:
    std::optional<std::string> getReferrer() override { return "utm_source=x&code=REF"; }
};

TEST_F(HomeFirstConnectionTest, TheReferrersCodeIsJoinedOnceAndNeverAfterALinkWithoutCode) {
    Player::me()->events->insert("E1");
    // The back end is installed before setup(), and both come before the arrival, so the referrer
    // is available when the page looks for a code. From "utm_source=x&code=REF" it takes REF, and
    // a second look joins nothing more.
    TrackerBackEnd::install(std::make_shared<ReferrerTracker>());
    TrackerAPI::setup();
    arrive();
    EXPECT_EQ(chooser->joins, (std::vector<std::string>{"REF queued"}));
    HomePage::instance()->checkGameCode();
    EXPECT_EQ(chooser->joins.size(), 1u);
}

TEST_F(HomeFirstConnectionTest, ALinkWithoutCodeKeepsTheReferrerOut) {
    Player::me()->events->insert("E1");
    TrackerBackEnd::install(std::make_shared<ReferrerTracker>());
    TrackerAPI::setup();
    // An invoke is present, but its link has no code. The link still takes precedence, so the
    // referrer's REF is not used at the arrival nor at the explicit check after it.
    services.lastInvoke = 1000;
    services.lastInvokeEvent = rt::Value::array({"velto://open?room=2"});
    arrive();
    HomePage::instance()->checkGameCode();
    EXPECT_TRUE(chooser->joins.empty());
}

TEST_F(HomeFirstConnectionTest, ALowCpuWarningSilencedForGoodTellsTheServer) {
    Player::me()->events->insert("E1");
    Config::setValue("CPU_SCORE_WARNING", 100);
    // A score of 500 against the setting of 100 raises the warning. The score is static, so it
    // goes back to 0 at the end of the test.
    Device::cpuScore = 500;
    services.answer = "no";
    arrive();
    play(1000);
    ASSERT_TRUE(PopupManager::isOpened("popup_warning_cpu"));
    // Closing with the result "no" is the player's wish not to be warned again. It must be
    // remembered as an event and sent to the server.
    PopupManager::close("popup_warning_cpu", PopupResult{rt::Value("no")});
    play(100);
    EXPECT_TRUE(Player::me()->getEvent("EVENT_LOW_CPU_WARNING"));
    EXPECT_TRUE(http.hasCall("burnEvent"));
    Device::cpuScore = 0;
}

TEST_F(HomeFirstConnectionTest, DisconnectingEmptiesTheNewsAndArmsTheNextFirstConnection) {
    Player::me()->events->insert("E1");
    arrive();
    NewsItem news;
    news.displayMode = NewsItem::SCREEN;
    news.details = "x";
    std::vector<NewsItem> list{news};
    HomeScreen::instance()->setNewsList(&list);
    // Makes sure that news is really showing first; otherwise the null check after the
    // disconnection would prove nothing.
    ASSERT_NE(HomeScreen::instance()->current(), nullptr);
    HomePage::disconnect();
    EXPECT_EQ(HomeScreen::instance()->current(), nullptr);
    EXPECT_TRUE(HomeScreen::instance()->loaded().empty());
    expectDisconnected();
}

}  // namespace
}  // namespace velto
