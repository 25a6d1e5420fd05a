/*
 * Assembles the running program around a frame host. Launching sets up the text and symbol
 * support, builds the plain or the Android shell, hooks the frame and error callbacks, installs
 * the services and only then starts the shell. The adapter classes turn requests from lower layers
 * into calls on Main, the popups, the interface and the social classes. Those that need Main look
 * it up at each call, so they hold no pointer that could outlive it.
 */
#include "Launcher.h"

#include "PreviewPictureUpload.h"

#include "MainAndroid.h"
#include "classes/IDialogs.h"
#include "classes/IHomePopups.h"
#include "classes/IRootLayer.h"
#include "classes/IUnavailableViews.h"
#include "classes/IWayInPopups.h"
#include "classes/Navigation.h"
#include "classes/SFSBuddy.h"
#include "classes/apprate/ServerRateBackEnd.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/GuestAPI.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/render/FrameHost.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "remoting/CallManagerConfigChannel.h"
#include "remoting/CallManagerHttpCalls.h"
#include "remoting/ISessionRenewal.h"
#include "utils/Device.h"
#include "utils/IBrowser.h"
#include "utils/IBuddyPing.h"
#include "utils/IDeviceIdentity.h"
#include "utils/ILanguageSwitch.h"
#include "utils/ILaunchInfo.h"
#include "utils/IReports.h"
#include "utils/IShell.h"
#include "utils/IShellInfo.h"
#include "utils/IWatchdog.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/HUD/HUDConnection.h"
#include "view/IPictureUpload.h"
#include "view/Interface.h"
#include "view/ViewHomePopups.h"
#include "view/ViewWayInPopups.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

// The application object behind the services the lower layers ask of it, one interface per
// concern. Main may not exist yet (or any more): then each answers as a bare application would.
class ShellApplication : public IShellInfo,
                         public ILaunchInfo,
                         public IShell,
                         public IBrowser,
                         public IDeviceIdentity,
                         public IWatchdog,
                         public ILanguageSwitch {
  public:
    std::string version() const override { return Main::VERSION; }
    std::string mobileVersion() const override { return Main::MOBILE_VERSION(); }
    std::string appPlatform() const override {
        return Main::instance() ? Main::instance()->appPlatform() : std::string();
    }
    std::string appProvider() const override {
        return Main::instance() ? Main::instance()->appProvider() : std::string();
    }
    std::string versionName() const override {
        return Main::instance() ? Main::instance()->versionName() : std::string();
    }
    // No desktop build poses as a mobile device here.
    bool mobileSimulatorActive() const override { return false; }
    double startingTime() const override {
        return Main::instance() ? Main::instance()->startingTime() : 0;
    }
    void setStartingTime(double ms) override {
        if (auto* main = Main::instance()) {
            main->setStartingTime(ms);
        }
    }
    double lastInvoke() const override { return Main::lastInvoke(); }
    rt::Value lastInvokeEvent() const override { return Main::lastInvokeEvent(); }
    rt::Signal<>& invoked() override { return Main::invoked(); }
    // An undefined value stands for no Main and for launch variables that are not an object; the
    // type is checked before the key is looked up.
    rt::Value launchParameter(const std::string& key) const override {
        auto* main = Main::instance();
        return main && main->flashVars().isObject() ? main->flashVars()[key] : rt::Value();
    }
    // Erases the key from Main's own table, so a later launchParameter() does not act on the same
    // launch value again.
    void clearLaunchParameter(const std::string& key) override {
        if (auto* main = Main::instance(); main && main->flashVars().isObject()) {
            main->flashVars().asObject().erase(key);
        }
    }
    void forceReloadGame() override {
        if (auto* main = Main::instance()) {
            main->forceReloadGame();
        }
    }
    void exitApplication(bool confirm) override {
        if (auto* main = Main::instance()) {
            main->exitApplication(confirm);
        }
    }
    void setLoadingText(const std::string& text) override { Main::setLoadingText(text); }
    void setGlobalValue(const std::string& key, const rt::Value& value) override {
        if (auto* main = Main::instance()) {
            main->setGlobalValue(key, value);
        }
    }
    void getDeviceId(std::function<void(const std::string&)> cb) override {
        if (auto* main = Main::instance()) {
            main->getDeviceId(std::move(cb));
        }
    }
    void getDeviceProperties(std::function<void(const rt::Value&)> cb) override {
        if (auto* main = Main::instance()) {
            main->getDeviceProperties(std::move(cb));
        }
    }
    // The done callback runs even without Main, so a caller waiting for the language change can go
    // on.
    void switchLang(const std::string& lang, std::function<void()> done) override {
        if (auto* main = Main::instance()) {
            main->switchLang(lang, std::move(done));
        } else if (done) {
            done();
        }
    }
    void openURL(const std::string& url, const rt::Value& params, bool external) override {
        if (auto* main = Main::instance()) {
            main->openURL(url, params, external);
        }
    }
};

// Sends reports through Main, and so under the limits of ErrorReport. Without Main the callback
// gets an undefined value, the same answer as for a refused report.
class ShellReports : public IReports {
  public:
    void send(const std::string& type, Done done) override {
        if (auto* main = Main::instance()) {
            main->sendFlashLogs(type, std::move(done));
        } else if (done) {
            done(rt::Value());
        }
    }
};

class InterfaceRootLayer : public IRootLayer {
  public:
    void wait(const std::string& textId) override {
        Interface::wait(textId.empty() ? "CONNECTING" : textId);
    }
    void stopWait() override { Interface::stopWait(); }
    void lock() override { Interface::lock(); }
    void hideConnectionWarning() override { HUDConnection::hide(); }
};

// Builds popups from plain texts and ids, so the callers need not know a popup class. Empty titles
// and labels get their defaults here: an error without a title id is headed "ERROR" and closes
// with "CLOSE".
class PopupDialogs : public IDialogs {
  public:
    void message(const DialogMessage& m) override {
        auto popup =
            PopupMessage::create(m.text, m.title, m.closeLabel.empty() ? "CLOSE" : m.closeLabel);
        // The closing hook is copied because the message is only a reference and may be gone when
        // the popup closes. The hook can be empty, so it is tested before the call.
        auto done = [closed = m.onClosed](const PopupResult&) {
            if (closed) {
                closed();
            }
        };
        if (m.queued) {
            PopupManager::add(popup, m.popupId, done);
        } else {
            PopupManager::show(popup, m.popupId, done);
        }
    }
    void error(const std::string& code, const std::string& titleId, const std::string& buttonId,
               const std::string& popupId) override {
        PopupManager::show(PopupError::create(code, titleId.empty() ? "ERROR" : titleId,
                                              buttonId.empty() ? "CLOSE" : buttonId),
                           popupId);
    }
    void askYesNo(const std::string& messageId, const std::string& titleId,
                  const std::string& yesId, const std::string& noId, const std::string& popupId,
                  Answer done) override {
        PopupManager::show(
            PopupYesNo::create(Texts::get(messageId), Texts::get(titleId), yesId, noId), popupId,
            [done](const PopupResult& r) {
                // A popup that closes without a result counts as NO, so a missing answer cannot
                // confirm anything.
                if (done) {
                    done(r.get(0, PopupYesNo::NO).toString());
                }
            });
    }
};

// A page or popup that cannot be built is told to the player by the application.
class MainUnavailableViews : public IUnavailableViews {
  public:
    void pageUnavailable(const std::string& page, const std::string& why) override {
        if (auto* main = Main::instance()) {
            // Until a page past the loading page is up, a lost page is the start-up stopped.
            std::string current = Navigation::currentPageName();
            bool starting = current.empty() || current == "loading";
            // A failure of page "home" while the current page is empty or "loading" is told as
            // STARTUP, with "home: " and the reason as its text. With another page already up it
            // is a VIEW problem.
            main->showDataProblem(starting ? Main::DataProblem::STARTUP : Main::DataProblem::VIEW,
                                  page + ": " + why);
        }
    }
    void popupUnavailable(const std::string& id, const std::string& why) override {
        if (auto* main = Main::instance()) {
            main->showDataProblem(Main::DataProblem::VIEW, "popup " + id + ": " + why);
        }
    }
};

// The measured time does not come back from this call: it arrives through
// SFSBuddy::onPingComplete, which installServices() connects to Device.
class SFSBuddyPing : public IBuddyPing {
  public:
    bool ping() override { return SFSBuddy::ping(); }
};

class SocialSessionRenewal : public ISessionRenewal {
  public:
    bool renew() override { return SocialAPI::resync(); }
};

// The one place where the application fills the services that lower layers call upward,
// and connects the notices that flow between neighbours.
void installServices() {
    // One object fills seven service slots, which share its ownership. It keeps no state of its
    // own and asks for Main at each call, so it may be installed before a Main exists and remain
    // after it.
    auto app = std::make_shared<ShellApplication>();
    ShellInfo::install(app);
    LaunchInfo::install(app);
    Shell::install(app);
    Browser::install(app);
    DeviceIdentity::install(app);
    Watchdog::install(app);
    LanguageSwitch::install(app);
    Reports::install(std::make_shared<ShellReports>());
    RootLayer::install(std::make_shared<InterfaceRootLayer>());
    Dialogs::install(std::make_shared<PopupDialogs>());
    UnavailableViews::install(std::make_shared<MainUnavailableViews>());
    BuddyPing::install(std::make_shared<SFSBuddyPing>());
    HttpCalls::install(std::make_shared<CallManagerHttpCalls>());
    ConfigChannel::install(std::make_shared<CallManagerConfigChannel>());
    SessionRenewal::install(std::make_shared<SocialSessionRenewal>());
    RateBackEnd::install(std::make_shared<ServerRateBackEnd>());
    WayInPopups::install(std::make_shared<ViewWayInPopups>());
    // The news screen is real; the feature popups are stand-ins still (docs/architecture.md).
    HomePopups::install(std::make_shared<ViewHomePopups>());
    PictureUpload::install(std::make_shared<PreviewPictureUpload>());

    // Only the address of TAG matters: it marks the two listeners below. Removing by that mark
    // first keeps a second launch in the same process from connecting them twice and handling each
    // ping and status two times.
    static const char TAG = 0;
    SFSBuddy::onPingComplete().removeAll(&TAG);
    SFSBuddy::onPingComplete().add([](double ms) { Device::handleBuddyPing(ms); }, &TAG);
    Main::onApplicationStatus().removeAll(&TAG);
    Main::onApplicationStatus().add(
        [](const std::string& status) { Device::handleApplicationStatus(status); }, &TAG);
}

}  // namespace

std::shared_ptr<Main> Launcher::launch(rt::FrameHost& host, const Options& options) {
    Log::installRuntimeSink();
    rt::TextField::installSymbolFactory();
    // A link in a text field opens through the shell's browser action, as every address does.
    rt::TextField::setLinkOpener(
        [](const std::string& url) { Browser::get().openURL(url, rt::Value(), true); });
    // Symbols load before the start because onAddedToStage() looks for "mcInterface" among them. A
    // problem is only logged, and the launch goes on.
    for (auto& problem : rt::SymbolLibrary::shared().loadDirectory(options.dataDir + "/symbols")) {
        Log::warning("[Launcher::launch] symbols", problem);
    }
    MainSettings settings;
    settings.stage = host.stagePtr();
    settings.dataDir = options.dataDir;
    settings.devUrl = options.devUrl;
    settings.quit = options.quit;
    std::shared_ptr<Main> main;
    // The Android shell needs a device: without one the plain Main is built, even when the shell
    // option says "android".
    if (options.shell == "desktop" || !options.device) {
        main = std::make_shared<Main>(std::move(settings));
    } else {
        // Installed before the shell is built, so the facts are there for its constructor too.
        rt::DeviceFacts::install(options.device);
        main = std::make_shared<MainAndroid>(std::move(settings), *options.device);
        // No social-network extension on the simulated device: the guest provider alone.
        SocialAPI::addSocialAPI(std::make_shared<GuestAPI>());
    }
    // Timed events run first, then tweens and sound. Both get the same time value, so within a
    // frame they advance to the same moment.
    host.setFrameCallback([] {
        Updater::enterFrame();
        double now = rt::Clock::current().now();
        rt::Tweener::engine().update(now);
        rt::SoundManager::shared().update(now);
    });
    // Main is looked up at each error and not captured: a shared pointer would let the host keep
    // it alive, and a raw one could dangle.
    host.setErrorHandler([](const std::string& what) {
        if (auto* main = Main::instance()) {
            main->onUncaughtError(what);
        }
    });
    // The services are in place before the hook and the start-up, so beforeStart can replace one
    // of them and the first start-up step can already call them.
    installServices();
    if (options.beforeStart) {
        options.beforeStart(*main);
    }
    main->onAddedToStage();
    return main;
}

void Launcher::shutdown() {
    // Main::exitApplication() flushes as well; this covers a run that ends without passing through
    // it.
    LocalStorage::flush();
}

}  // namespace velto
