#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ErrorReport.h"
#include "ReportHost.h"
#include "Startup.h"
#include "StartupHost.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/AppInfo.h"
#include "utils/BackKeyStack.h"
#include "utils/interfaces/ILoadable.h"

namespace rt {
class Stage;
class Sprite;
class BitmapData;
class DisplayObject;
class DisplayObjectContainer;
}  // namespace rt

namespace velto {

class LoadingEvent;
class Interface;
struct CallError;

// What a shell needs from its surroundings at construction: where the data folder is, which
// development server to talk to, and the stage to build on.
struct MainSettings {
    std::shared_ptr<rt::Stage> stage;
    // The shipped data folder (target file, sounds, symbols).
    std::string dataDir;
    // Base addresses of the three server targets, each ending in "/".
    std::string devUrl = AppInfo::DEV_SERVER_URL;
    std::string preprodUrl = AppInfo::DEV_SERVER_URL;
    std::string prodUrl = AppInfo::DEV_SERVER_URL;
    // The application area; 0 takes the stage's size.
    double appWidth = 0;
    double appHeight = 0;
    // Start-up parameters a host page would give (appWidth, appHeight, code, notifCode...).
    rt::Value flashVars = rt::Value::object();
    // Ends the frame loop (the program's quit).
    std::function<void()> quit;
};

// The application object: the root of the display, the application signals, the platform
// hooks and the base of the platform shells. It owns the error reports (ErrorReport) and the
// start-up sequence (Startup), and answers for them and for the back-key stack (BackKeyStack)
// under the names the rest of the system calls, handing itself to them as their host. There
// is one per run, reached through Main::instance().
class Main : public ILoadable, public StartupHost, public ReportHost {
  public:
    static constexpr const char* VERSION = AppInfo::VERSION;
    static constexpr const char* COMPILE_DATE = AppInfo::COMPILE_DATE;
    static constexpr double DESIGN_WIDTH = AppInfo::DESIGN_WIDTH;
    static constexpr double DESIGN_HEIGHT = AppInfo::DESIGN_HEIGHT;

    using BackHandler = BackKeyStack::BackHandler;
    using Callback = std::function<void()>;
    using DeviceIdCallback = std::function<void(const std::string& id)>;
    using DevicePropertiesCallback = std::function<void(const rt::Value& properties)>;
    using ReportCallback = ErrorReport::Callback;

    explicit Main(MainSettings settings);
    ~Main() override;
    Main(const Main&) = delete;
    Main& operator=(const Main&) = delete;

    // The one application object; null before it is made and after it is gone.
    static Main* instance();

    // --- Static members the whole program reads ---
    static std::string& MOBILE_VERSION();
    static const std::string& DEV_URL();
    static const std::string& PREPROD_URL();
    static const std::string& PROD_URL();
    // The server base address in use: DEV_URL until the target file chooses another.
    static const std::string& DEFAULT_URL();
    static double appWidth();
    static double appHeight();
    static double globalScale();

    // (offsetX, offsetY) of every swipe on the stage.
    static rt::Signal<double, double>& onSwipe();
    // "activate" or "desactivate", from the mobile shell.
    static rt::Signal<const std::string&>& onApplicationStatus();
    static rt::Signal<>& invoked();
    // Ms since the epoch of the last invoke; 0 when none.
    static double lastInvoke();
    // The arguments of the last invoke that carried some; undefined when none.
    static const rt::Value& lastInvokeEvent();

    // --- The back-key stack (BackKeyStack, under the names the system calls) ---
    static BackHandle addButtonBackHandler(BackHandler handler, bool unique = true,
                                           const std::string& id = "", const void* tag = nullptr);
    static void removeButtonBackHandler(BackHandle handle);
    static void removeButtonBackHandler(const void* tag);
    static void removeButtonBackHandlerById(const std::string& id);
    // The back action: the stack's, else (empty stack) the exit is tracked and the shell asked
    // to exit.
    static void callButtonBackHandler(const rt::Value& args = {});
    static std::size_t backHandlerCount();
    static void clearButtonBackHandlers();
    static std::vector<std::string> backHandlerIds();

    // --- Hooks the shells override ---
    void exitApplication(bool confirm = true) override;
    void forceReloadGame() override;
    virtual void getDeviceProperties(DevicePropertiesCallback callback);
    virtual void getDeviceId(DeviceIdCallback callback = {});
    // Opens an http or https address (completed by constructUrl) in the system browser.
    virtual void openURL(const std::string& url, const rt::Value& params = {},
                         bool external = false);
    virtual void setGlobalValue(const std::string& key, const rt::Value& value);
    // Uploads an error report of `type` ("unknown" when empty): the callback receives the
    // server's reply, the failed upload's {msg, code}, or undefined when refused.
    void sendFlashLogs(const std::string& type = "", ReportCallback callback = {},
                       bool withPicture = false, const std::string& description = "") override;
    // The player's report: the dialog when allowed, else the wait notice.
    virtual void sendManualFlashLogs();
    // An error no caller caught reached the frame loop (already logged): it is reported.
    void onUncaughtError(const std::string& what);
    static constexpr const char* UNCAUGHT_ERROR_REPORT = "UNCAUGHT-ERROR";
    // The reports and their state (cool-down, manual count, held screenshot).
    ErrorReport& errorReport() { return *report_; }
    bool reportAllowed(const std::string& type) const;
    int manualReportCount() const;
    bool reportCooldown() const;
    const std::shared_ptr<rt::BitmapData>& heldScreenshot() const;
    void releaseScreenshot();
    void takeAppScreenShot();
    using ReportDialogAnswer = ErrorReport::DialogAnswer;
    using ReportDialog = ErrorReport::Dialog;
    static void setReportDialog(ReportDialog dialog);
    static std::vector<std::string> reportSecrets();
    virtual void swipeHandler(double offsetX, double offsetY);
    bool isMobile() const override { return false; }

    // The address under SITE_URL (unless absolute) with the table's pairs and the platform,
    // keys and values percent-encoded.
    static std::string constructUrl(const std::string& url, const rt::Value& params = {});
    std::string versionName() const;

    // --- Start-up (on stage, target, configuration, texts, items, 3D view, login) ---
    // Builds the display roots and starts the chain; the frame host must be running.
    virtual void onAddedToStage();
    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override {}
    double loadingProgress() const override { return progress_; }
    void setLoadingProgress(double progress) override;
    rt::Signal<const LoadingEvent&>* loadingEvents() override { return &loadingEvents_; }
    // Starts loading the text tables, then (re)opens the remoting channel.
    void loadTexts(Callback onComplete, std::function<void(double)> onProgress);
    // Switches the interface language; false when refused (during a game).
    bool switchLang(const std::string& lang = "", Callback onCompleteCallback = {});
    static void setLoadingText(const std::string& text);

    // --- Display roots ---
    rt::Stage& stage();
    const std::shared_ptr<rt::Stage>& stagePtr() const override { return settings_.stage; }
    const std::shared_ptr<rt::Sprite>& root() const { return root_; }
    const std::shared_ptr<rt::Sprite>& container_page() const { return containerPage_; }
    // The root UI layer's place; the Interface puts itself here.
    const std::shared_ptr<rt::Sprite>& interfaceLayer() const override { return interfaceLayer_; }
    // The root UI layer, made on stage; null before.
    const std::shared_ptr<Interface>& interface() const override { return interface_; }

    // --- Start-up state ---
    const std::string& appProvider() const override { return appProvider_; }
    const std::string& appPlatform() const override { return appPlatform_; }
    rt::Value& flashVars() override { return flashVars_; }
    const std::string& dataDir() const override { return dataDir_; }
    // The first four characters of the target file; "" until read.
    const std::string& target() const;
    int nbRetry() const;
    int nbErrors() const override { return nbErrors_; }
    double startingTime() const { return startingTime_; }
    void setStartingTime(double ms) { startingTime_ = ms; }
    // The start-up step now running ("config", "texts", "items", "view3d", "login", ...).
    const std::string& startupStep() const;
    // Ms a start-up step may take before the stuck notice offers a way out.
    static constexpr double STEP_TIMEOUT_MS = Startup::STEP_TIMEOUT_MS;

    // Runs the start-up again from the target file, as a fresh start.
    void restartStartup();

    using DataProblem = Startup::DataProblem;
    // Damaged shipped data: logged with its reason, and told to the player (see Startup).
    void showDataProblem(DataProblem kind, const std::string& why);
    // The notice about damaged data on screen; null when none is.
    std::shared_ptr<FallbackNotice> dataNotice() const;

    // The avatar subsystem's loading; unset members keep their stand-in.
    static void setAvatarLoading(AvatarLoading loading);

  protected:
    // The configuration steps the mobile shells override.
    void onConfigFilesLoadingError(const std::string& message) override;
    void onConfigFilesLoadingComplete() override;
    // The getConfig form: uid (when stored), locale, provider, platform, version.
    rt::Value configRequest() const;
    // Fetches the configuration into a table of its own: the reply object, or an error.
    void fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                     std::function<void(const std::string& error)> onError);
    // French when the runtime's language is "fr", English otherwise.
    static bool frenchRuntime();
    // A dialog of the start-up is up: the step's stuck watch stops, the player decides.
    void stopStepWatch();
    // The mobile shell records each invoke; an event without arguments keeps the last one.
    static void setLastInvoke(double ms, const rt::Value& event);

    Startup& startup() { return *startup_; }

    std::string appProvider_;
    std::string appPlatform_;
    MainSettings settings_;
    // Listeners dropped with the application object.
    std::vector<rt::ScopedConnection> connections_;

  private:
    // The start-up's host: the loading text, the server target, the application's callbacks.
    std::shared_ptr<ILoadable> loadingSource() override { return shared_from_this(); }
    void showLoadingText(const std::string& text) override { setLoadingText(text); }
    void useServerTarget(const std::string& target) override;
    const std::string& serverUrl() const override { return DEFAULT_URL(); }
    void clearScheduled() override;

    std::string dataDir_;
    rt::Value flashVars_;
    std::shared_ptr<rt::Sprite> root_;
    std::shared_ptr<rt::Sprite> containerPage_;
    std::shared_ptr<rt::Sprite> interfaceLayer_;
    double progress_ = 0;
    int nbErrors_ = 0;
    double startingTime_ = 0;
    rt::Signal<const LoadingEvent&> loadingEvents_;
    std::shared_ptr<Interface> interface_;
    std::shared_ptr<rt::DisplayObject> loadingText_;
    std::unique_ptr<ErrorReport> report_;
    std::unique_ptr<Startup> startup_;
};

}  // namespace velto
