/*
 * Starts the client against the development server and follows it to the login page, or to the
 * popup that stops it on the way. A test sets up its conditions first (a server fault through
 * control, a prepared store, a replaced loader), then launches and runs frames until a page, popup
 * or start-up step appears. Time is the test's own clock, so delays and timeouts are measured or
 * skipped rather than waited for. The last test does without the application and feeds a loading
 * page by hand.
 */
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
#include "classes/IDialogs.h"
#include "classes/IRootLayer.h"
#include "classes/Navigation.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/input/Keyboard.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/store/PersistentStore.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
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
#include "utils/events/LoadingEvent.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/Interface.h"
#include "view/page/LoadingPage.h"
#include "view/page/Pages.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

// The start-up of the whole client, on the test's clock.
class StartupE2ETest : public test::ApplicationTest {
  protected:
    // Hides the base launch to hook a progress listener onto the new Main through the callback.
    // The first recorded value is expected to be 0, so the listener has to be connected before
    // start-up reports anything. A second launch in one test would append to the same values.
    void launch(const std::string& shell = "android") {
        ApplicationTest::launch(shell, [this](Main& m) {
            progress = m.loadingEvents()->add([this](const LoadingEvent& e) {
                if (e.type() == LoadingEvent::LOADING_PROGRESS) {
                    values.push_back(e.loadingProgress());
                }
            });
        });
    }
    void TearDown() override {
        // The listener writes into this fixture, so it is cut off before the base class takes the
        // application down.
        progress.disconnect();
        ApplicationTest::TearDown();
    }

    std::vector<double> values;
    // Declared after the values it feeds, so it is destroyed before them.
    rt::ScopedConnection progress;
};

TEST_F(StartupE2ETest, ReachesTheLoginPageWithProgressInOrder) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0);
    // Neighbours are compared with "at least", so a repeated value is fine and only a step
    // backwards fails.
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]) << "at " << i;
    }
    // The comparison is exact: 0.2 has to be reported as that very number, not as a sum that comes
    // close to it.
    EXPECT_NE(std::find(values.begin(), values.end(), 0.2), values.end());
    EXPECT_GE(values.back(), 0.6);
    EXPECT_EQ(Navigation::previousPage()->pageName(), "loading");
    EXPECT_TRUE(Texts::isLoaded());
    EXPECT_EQ(app->target(), "deve");
    EXPECT_EQ(LocalStorage::getGlobalOption("lang").toString(), "en");
    EXPECT_GT(app->startingTime(), 0);
    // The page has only just become current when the wait above ends; these frames let it settle
    // before the image is compared.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    host.step(1);
    EXPECT_TRUE(test::matchesGolden(host.surface(), "shellLoginPage"));
}

TEST_F(StartupE2ETest, GuestButtonLogsInOnTheAndroidShell) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    ASSERT_TRUE(SocialAPI::getSocialAPI("guest"));
    ASSERT_TRUE(SocialAPI::init("guest"));
    ASSERT_TRUE(SocialAPI::login());
    // A true result from login only means that the request went out. The user id arrives with the
    // server's answer, some frames later.
    ASSERT_TRUE(runUntil([] { return LocalStorage::currentUserId() != 0; }));
    EXPECT_EQ(LocalStorage::getGlobalOption("login").toString(), "guest");
}

TEST_F(StartupE2ETest, DesktopRetriesTheConfigurationTwiceThenOffersAReload) {
    // Three failures cover the first request and both retries, so the popup comes with the counter
    // at 2. The fourth request, made after the popup is closed, is the first to succeed.
    control(R"({"failGetConfig": 3})");
    launch("desktop");
    ASSERT_TRUE(runUntil([this] { return hasPopup("popup_no_connexion"); }))
        << app->startupStep() << " " << app->nbRetry();
    EXPECT_EQ(app->nbRetry(), 2);
    EXPECT_EQ(Navigation::currentPageName(), "loading");
    EXPECT_EQ(PopupManager::numPopups(), 1u);
    // Built-in texts: the tables are not loaded yet.
    auto popup = popupOf<PopupMessage>("popup_no_connexion");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->txtTitle()->text(), "Connection problem");
    // On the root UI layer, itself in the application's place for it.
    ASSERT_TRUE(Interface::instance());
    EXPECT_EQ(PopupManager::layer(), Interface::instance()->container_popups());
    EXPECT_EQ(Interface::instance()->parent(), app->interfaceLayer().get());
    // Reload starts over; the server answers now.
    PopupManager::close("popup_no_connexion");
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
}

TEST_F(StartupE2ETest, DesktopRetryComesThreeSecondsAfterTheFailure) {
    control(R"({"failGetConfig": 1})");
    launch("desktop");
    ASSERT_TRUE(runUntil([this] { return app->startupStep() == "retry"; }));
    double failedAt = clock.now();
    ASSERT_TRUE(runUntil([this] { return app->startupStep() != "retry"; }));
    // The failure is noticed at the end of a frame, up to 1000/30 ms after it happened, so the
    // measured delay may be that much short: about 2967 ms still passes. The upper bound leaves
    // roughly three frames of slack.
    EXPECT_GE(clock.now() - failedAt, 3000 - 1000.0 / 30);
    EXPECT_LT(clock.now() - failedAt, 3100);
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    EXPECT_EQ(app->nbRetry(), 1);
}

TEST_F(StartupE2ETest, AndroidAsksThenRetriesOnItsOwnOnceTheNetworkIsThere) {
    control(R"({"failGetConfig": 1})");
    launch();
    // On this shell a single failure already brings up the question, under another popup name than
    // the desktop's.
    ASSERT_TRUE(runUntil([] { return hasPopup("no_connexion"); }));
    auto question = popupOf<PopupYesNo>("no_connexion");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->txtTitle()->text(), "Oops");
    // The device reports Wi-Fi: the network check closes the dialog and tries again.
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    EXPECT_FALSE(hasPopup("no_connexion"));
}

TEST_F(StartupE2ETest, MaintenanceStopsWithItsNotice) {
    control(R"({"maintenance": true})");
    launch();
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_maintenance"); }));
    // A hundred more frames give start-up the chance to move on, so the checks below show that it
    // has stopped for good.
    for (int i = 0; i < 100; ++i) {
        frame();
    }
    EXPECT_EQ(Navigation::currentPageName(), "loading");
    EXPECT_EQ(app->startupStep(), "maintenance");
    EXPECT_FALSE(Texts::isLoaded());
    // The mobile shell still installs its services.
    EXPECT_TRUE(SocialAPI::getSocialAPI("guest"));
    // One button, and it quits; so does the back key, at once since no texts are loaded.
    auto notice = popupOf<PopupMessage>("popup_maintenance");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->btnClose()->visible());
    EXPECT_EQ(notice->txtTitle()->text(), "Maintenance");
    // Read before the back key, so that the 1 below can only come from it.
    EXPECT_EQ(quits, 0);
    back();
    EXPECT_FALSE(hasPopup("popup_maintenance"));
    EXPECT_EQ(quits, 1);
    control(R"({"maintenance": false})");
}

TEST_F(StartupE2ETest, ATargetChangeWipesTheStore) {
    // The store is filled and closed before the launch, so that the application opens it itself
    // and finds what an earlier run would have left.
    LocalStorage::setup("VELTO");
    LocalStorage::setGlobalOption("lastTarget", "PROD");
    LocalStorage::setGlobalOption("authKey", "OLD-KEY");
    LocalStorage::setCurrentUserId(77);
    LocalStorage::close();
    launch();
    // No frames are run in between: the store has to be wiped and the new target written by the
    // time launch returns.
    EXPECT_EQ(LocalStorage::getGlobalOption("lastTarget").toString(), "deve");
    EXPECT_TRUE(LocalStorage::getGlobalOption("authKey").isNullish());
    EXPECT_EQ(LocalStorage::currentUserId(), 0);
}

TEST_F(StartupE2ETest, TheSameTargetKeepsTheStore) {
    LocalStorage::setup("VELTO");
    // The counterpart of the wipe: the stored target equals the one the application reports, so
    // the mute option has to survive.
    LocalStorage::setGlobalOption("lastTarget", "deve");
    LocalStorage::setGlobalOption("mute", true);
    LocalStorage::close();
    launch();
    EXPECT_TRUE(LocalStorage::getGlobalOption("mute").toBoolean());
}

TEST_F(StartupE2ETest, BackKeyOnAnEmptyStackAsksWhetherToQuit) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    back();
    ASSERT_TRUE(popupOf<PopupYesNo>("popup_exit"));
    // The second back key answers no.
    back();
    EXPECT_FALSE(hasPopup("popup_exit"));
    EXPECT_EQ(quits, 0);
    back();
    ASSERT_TRUE(hasPopup("popup_exit"));
    // The answer is handed over as the popup's result, without a tap on its button.
    PopupManager::close("popup_exit", {PopupYesNo::YES});
    EXPECT_EQ(quits, 1);
}

TEST_F(StartupE2ETest, BackKeyClosesTheTopPopupWithItsCloseResult) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    std::vector<std::string> answers;
    // Both callbacks add their popup's name and result to one list, which therefore shows the
    // order of closing as well: a yes/no popup closed by the back key gives ["no"], a message
    // gives an empty result.
    PopupManager::show(PopupMessage::create("below"), "test_below",
                       [&](const PopupResult& r) { answers.push_back("below" + r.toString()); });
    PopupManager::show(PopupYesNo::create("top"), "test_top",
                       [&](const PopupResult& r) { answers.push_back("top" + r.toString()); });
    back();
    EXPECT_EQ(answers, std::vector<std::string>{R"(top["no"])"});
    EXPECT_TRUE(hasPopup("test_below"));
    // The entry of the closed popup is gone: the next back key is the popup below's.
    back();
    EXPECT_EQ(answers, (std::vector<std::string>{R"(top["no"])", "below[]"}));
    EXPECT_FALSE(hasPopup("popup_exit"));
    // Leaves a closing popup time to drop out of the count.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(PopupManager::numPopups(), 0u);
    // Nothing left on the stack: quit?
    back();
    EXPECT_TRUE(hasPopup("popup_exit"));
    EXPECT_EQ(quits, 0);
}

TEST_F(StartupE2ETest, AndroidRetryDialogAnsweredNoQuitsAtOnce) {
    control(R"({"failGetConfig": 1})");
    launch();
    ASSERT_TRUE(runUntil([] { return hasPopup("no_connexion"); }));
    // One failure is enough to read 2 here, the value the desktop shell reaches only after two
    // retries.
    EXPECT_EQ(app->nbRetry(), 2);
    back();
    EXPECT_EQ(quits, 1);
    // The network check went with the dialog: no retry follows.
    for (int i = 0; i < 120; ++i) {
        // At 30 frames per second the loop lasts four seconds, longer than the desktop's
        // three-second retry delay.
        frame();
    }
    EXPECT_EQ(Navigation::currentPageName(), "loading");
}

TEST_F(StartupE2ETest, TheRootUILayerIsInitialisedOnceTheConfigurationArrives) {
    launch();
    ASSERT_TRUE(Interface::instance());
    EXPECT_EQ(Interface::instance()->parent(), app->interfaceLayer().get());
    EXPECT_FALSE(Interface::instance()->txtVersion()->visible());
    ASSERT_TRUE(runUntil([] { return Config::isReady(); }));
    // The configuration can be ready before the interface has acted on it; one more frame lets it
    // show the version.
    frame();
    EXPECT_TRUE(Interface::instance()->txtVersion()->visible());
    EXPECT_EQ(Interface::instance()->txtVersion()->text(), app->versionName());
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    EXPECT_EQ(Interface::instance()->currentPage(), "login");
}

TEST_F(StartupE2ETest, TheServicesOfTheLowerLayersReachThePopupsAndTheSpinner) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    auto* ui = Interface::instance();
    ASSERT_TRUE(ui);

    bool closed = false;
    // The fifth field says whether to queue: with false the popup is there as soon as the call
    // returns, with true it waits while another is open. The last field runs on closing.
    Dialogs::get().message({"game_error", "lost", "Game", "CLOSE", false, [&] { closed = true; }});
    ASSERT_TRUE(popupOf<PopupMessage>("game_error"));
    // A queued one waits behind it.
    Dialogs::get().message({"popup_game_message", "later", "", "CLOSE", true, {}});
    EXPECT_FALSE(hasPopup("popup_game_message"));
    EXPECT_TRUE(PopupManager::isInQueue("popup_game_message"));
    back();
    EXPECT_TRUE(closed);
    // The close callback has run once back returns, but the queued popup may take some frames to
    // appear.
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_game_message"); }, 30));
    PopupManager::closeAll();

    // The last argument becomes the popup's name, so two errors can be told apart and looked up
    // separately.
    Dialogs::get().error("LOGIN_FAILED", "", "", "popup_error");
    EXPECT_TRUE(popupOf<PopupError>("popup_error"));
    Dialogs::get().error("X", "ERROR", "", "popup_error_X");
    EXPECT_TRUE(popupOf<PopupError>("popup_error_X"));
    Dialogs::get().message({"weak_connection", "text", "title", "CLOSE", false, {}});
    EXPECT_TRUE(popupOf<PopupMessage>("weak_connection"));
    PopupManager::closeAll();

    // The spinner is read straight after each call, with no frame between, and one stopWait has to
    // end each wait.
    RootLayer::get().wait("REJOINING");
    EXPECT_TRUE(ui->isWaiting());
    RootLayer::get().stopWait();
    EXPECT_FALSE(ui->isWaiting());
    RootLayer::get().wait("");
    EXPECT_TRUE(ui->isWaiting());
    RootLayer::get().stopWait();
    EXPECT_FALSE(ui->isWaiting());
}

TEST_F(StartupE2ETest, AStepThatNeverEndsOffersAWayOut) {
    // Reports no progress and announces nothing, so the step that loads it cannot finish.
    struct Never : ILoadable {
        void loadContent(const rt::Value&, bool) override {}
        void unloadContent() override {}
        double loadingProgress() const override { return 0; }
        void setLoadingProgress(double) override {}
    };
    // Has to be in place before the launch, since start-up gets its loader from here. It is taken
    // out again before the retry, which would otherwise stop at the same step.
    Main::setAvatarLoading({{}, [] { return std::make_shared<Never>(); }, {}});
    launch();
    ASSERT_TRUE(runUntil([this] { return app->startupStep() == "view3d"; }));
    EXPECT_FALSE(hasPopup("popup_startup_stuck"));
    // Jumps over the whole timeout at once; the frame after it lets the application notice.
    clock.advance(Main::STEP_TIMEOUT_MS);
    frame();
    EXPECT_TRUE(hasPopup("popup_startup_stuck"));
    Main::setAvatarLoading({});
    // Retry starts again and, with the stand-in back, gets through.
    ASSERT_TRUE(popupOf<PopupYesNo>("popup_startup_stuck"));
    PopupManager::close("popup_startup_stuck", {PopupYesNo::YES});
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
}

TEST_F(StartupE2ETest, LanguageSwitchReloadsTheTextsAndAFailedOneKeepsTheConfiguration) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == "login"; }));
    bool done = false;
    ASSERT_TRUE(app->switchLang("fr", [&] { done = true; }));
    // The callback alone does not prove success, as it also runs after the failed switch below, so
    // the texts and their language are checked too.
    ASSERT_TRUE(runUntil([&] { return done && Texts::isLoaded() && Texts::lang() == "fr"; }));
    EXPECT_EQ(Texts::get("YES"), "Oui");

    control(R"({"failGetConfig": 1})");
    // Without this reset the next wait would end at once on the first switch's result.
    done = false;
    ASSERT_TRUE(app->switchLang("en", [&] { done = true; }));
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The failed request must leave the earlier configuration readable, not an empty one.
    EXPECT_TRUE(Config::getStr("SITE_URL").has_value());
    EXPECT_TRUE(Config::getStr("TEXTS_FILES").has_value());
}

// The loading page as start-up shows it at 42%.
TEST(LoadingPageGolden, BarAndPercentage) {
    // A plain test without the fixture, so it provides its own clock, resets the application's
    // statics and loads the symbols itself.
    rt::ScopedManualClock clock;
    test::resetAppStatics();
    rt::TextField::installSymbolFactory();
    rt::SymbolLibrary::shared().loadDirectory(std::string(VELTO_DATA_DIR) + "/symbols");
    // Stands for the content being loaded: setting its progress stores the value and announces it
    // at once, so the page can be checked right after the call.
    struct Fake : ILoadable {
        void loadContent(const rt::Value&, bool) override {}
        void unloadContent() override {}
        double loadingProgress() const override { return p; }
        void setLoadingProgress(double v) override {
            p = v;
            events.dispatch(LoadingEvent(LoadingEvent::LOADING_PROGRESS, shared_from_this()));
        }
        rt::Signal<const LoadingEvent&>* loadingEvents() override { return &events; }
        double p = 0;
        rt::Signal<const LoadingEvent&> events;
    };
    // Has to be owned by a shared pointer, because setLoadingProgress calls shared_from_this.
    auto fake = std::make_shared<Fake>();
    auto page = std::make_shared<LoadingPage>();
    // The page is given its loadable before any progress is set, so that it hears the first value.
    page->enter({rt::Value(), fake});
    fake->setLoadingProgress(0);
    // At 0 the spinner stands in for the bar; at 0.42 it gives way to the text "42%".
    EXPECT_TRUE(page->spinnerShown());
    fake->setLoadingProgress(0.42);
    EXPECT_FALSE(page->spinnerShown());
    EXPECT_EQ(page->progressText(), "42%");
    rt::HeadlessHost host;
    page->setX(400);
    page->setY(240);
    host.stage().addChild(page);
    host.step(1);
    EXPECT_TRUE(test::matchesGolden(host.surface(), "shellLoadingPage"));
}

}  // namespace
}  // namespace velto
