/*
 * Holds the application object, which builds the layer tree on the stage, sizes and scales it, and
 * leaves the longer work to two helpers: ErrorReport for reports and Startup for the loading
 * steps. Construction records the settings and makes this Main the current one; onAddedToStage()
 * must follow to build the layers and begin the loading. The server addresses, the signals and the
 * last invocation live in one static record, so they outlast a Main and can be read when none
 * exists.
 */
#include "Main.h"

#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ErrorReport.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/display/SwipeEvent.h"
#include "platform/sound/SoundData.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/events/LoadingEvent.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {
// Only the registration matters, not the value: it happens during static initialisation and lets a
// reset drop the back-key handlers.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Main", [] { Main::clearButtonBackHandlers(); });
}  // namespace

namespace {

struct Statics {
    Main* instance = nullptr;
    std::string mobileVersion = "0";
    std::string devUrl, preprodUrl, prodUrl, defaultUrl;
    rt::Signal<double, double> onSwipe;
    rt::Signal<const std::string&> onApplicationStatus;
    rt::Signal<> invoked;
    double lastInvoke = 0;
    rt::Value lastInvokeEvent;
};

Statics& statics() {
    static Statics s;
    return s;
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes: "é" gives "%C3%A9", and
// a space gives "%20". The unsigned type is needed, because a negative char would index before the
// start of hex.
std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

Main::Main(MainSettings settings)
    : settings_(std::move(settings)),
      report_(std::make_unique<ErrorReport>(*this)),
      startup_(std::make_unique<Startup>(*this)) {
    auto& st = statics();
    st.instance = this;
    dataDir_ = settings_.dataDir;
    // Starts as an object in every case, so the has() calls during the layout need no type check.
    flashVars_ = settings_.flashVars.isObject() ? settings_.flashVars : rt::Value::object();
    st.devUrl = settings_.devUrl;
    st.preprodUrl = settings_.preprodUrl;
    st.prodUrl = settings_.prodUrl;
    st.defaultUrl = st.devUrl;
    CallManager::setup(
        std::nullopt, 2, 10000, [](const std::string& line) { Log::add(line); }, {}, 20);
    Log::info("[Main::Main] init app");
    TrackerAPI::trackPageview("loader", "mainStart");
}

Main::~Main() {
    Updater::timer().clearEvents(this);
    // The popups live on the root UI layer: they go first, with the run.
    PopupManager::reset();
    if (interface_) {
        interface_->dispose();
    }
    // The stage comes from the host and can outlive Main, so the tree is taken off it here.
    if (root_ && root_->parent()) {
        root_->parent()->removeChild(root_.get());
    }
    auto& st = statics();
    // A newer Main may have taken the slot already, and then it must stay the current one.
    if (st.instance == this) {
        st.instance = nullptr;
    }
}

Main* Main::instance() {
    return statics().instance;
}

std::string& Main::MOBILE_VERSION() {
    return statics().mobileVersion;
}
const std::string& Main::DEV_URL() {
    return statics().devUrl;
}
const std::string& Main::PREPROD_URL() {
    return statics().preprodUrl;
}
const std::string& Main::PROD_URL() {
    return statics().prodUrl;
}
const std::string& Main::DEFAULT_URL() {
    return statics().defaultUrl;
}
double Main::appWidth() {
    return AppInfo::appWidth();
}
double Main::appHeight() {
    return AppInfo::appHeight();
}
double Main::globalScale() {
    return AppInfo::globalScale();
}
rt::Signal<double, double>& Main::onSwipe() {
    return statics().onSwipe;
}
rt::Signal<const std::string&>& Main::onApplicationStatus() {
    return statics().onApplicationStatus;
}
rt::Signal<>& Main::invoked() {
    return statics().invoked;
}
double Main::lastInvoke() {
    return statics().lastInvoke;
}
const rt::Value& Main::lastInvokeEvent() {
    return statics().lastInvokeEvent;
}

// The time is stored on every call, the event only when there is one: an undefined event leaves
// the previous one in place.
void Main::setLastInvoke(double ms, const rt::Value& event) {
    statics().lastInvoke = ms;
    if (!event.isUndefined()) {
        statics().lastInvokeEvent = event;
    }
}

// ---- back-key stack

BackHandle Main::addButtonBackHandler(BackHandler handler, bool unique, const std::string& id,
                                      const void* tag) {
    return BackKeyStack::add(std::move(handler), unique, id, tag);
}

void Main::removeButtonBackHandler(BackHandle handle) {
    BackKeyStack::remove(handle);
}

void Main::removeButtonBackHandler(const void* tag) {
    BackKeyStack::remove(tag);
}

void Main::removeButtonBackHandlerById(const std::string& id) {
    BackKeyStack::removeById(id);
}

// Reaches the exit only when no handler on the stack took the key. The page view is tracked and
// flushed before that, since the quit hook may end the process.
void Main::callButtonBackHandler(const rt::Value& args) {
    if (BackKeyStack::call(args)) {
        return;
    }
    TrackerAPI::trackPageview("application", "exit");
    TrackerAPI::flushEvents();
    if (Main* main = instance()) {
        main->exitApplication();
    }
}

void Main::clearButtonBackHandlers() {
    BackKeyStack::clear();
}

std::size_t Main::backHandlerCount() {
    return BackKeyStack::size();
}

std::vector<std::string> Main::backHandlerIds() {
    return BackKeyStack::ids();
}

// ---- hooks of the base shell

void Main::exitApplication(bool confirm) {
    if (!Texts::exists("POPUP_EXIT_MESSAGE")) {
        confirm = false;
    }
    Log::info("[Main::exitApplication]", confirm);
    // Written before the quit hook runs, because the process may end there.
    LocalStorage::flush();
    if (settings_.quit) {
        settings_.quit();
    }
}

void Main::forceReloadGame() {
    restartStartup();
}

void Main::getDeviceProperties(DevicePropertiesCallback) {}

// A stored id is reused; a null or empty one is replaced and stored, so later calls give the same
// id. A clock value of 255 gives "GUID-FF-" followed by the random digits, all in capitals.
// ErrorReport::secrets() reads the same "deviceID" key, which is how the id gets starred out of
// report texts.
void Main::getDeviceId(DeviceIdCallback callback) {
    std::string id = LocalStorage::getGlobalOption("deviceID").toString();
    if (LocalStorage::getGlobalOption("deviceID").isNullish() || id.empty()) {
        // 128 bits from the secure random source, so that ids of two devices never meet.
        char time[32];
        std::snprintf(time, sizeof time, "%llx",
                      static_cast<unsigned long long>(rt::Clock::current().now()));
        id = "GUID-" + std::string(time) + "-" + rt::secureRandomHex128();
        std::transform(id.begin(), id.end(), id.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        LocalStorage::setGlobalOption("deviceID", id);
    }
    if (callback) {
        callback(id);
    }
}

void Main::openURL(const std::string& url, const rt::Value& params, bool) {
    std::string full = constructUrl(url, params);
    // With an authKey among the parameters only the bare address is logged: the full one would put
    // the key into the log, whose buffer goes into reports.
    Log::info("[Main::openURL]", params.has("authKey") ? url : full);
    rt::SimulatedDevice::openExternal(full);
}

void Main::setGlobalValue(const std::string&, const rt::Value&) {}

void Main::setReportDialog(ReportDialog dialog) {
    ErrorReport::setDialog(std::move(dialog));
}

std::vector<std::string> Main::reportSecrets() {
    return ErrorReport::secrets();
}

// Manual reports arrive here as well: ErrorReport::sendManual() calls back through this method
// once the player has answered, instead of using its own send().
void Main::sendFlashLogs(const std::string& type, ReportCallback callback, bool withPicture,
                         const std::string& description) {
    report_->send(type, std::move(callback), withPicture, description);
}

void Main::sendManualFlashLogs() {
    report_->sendManual();
}

// An error that returns in every frame does not send a report each time: the first one sent starts
// the cool-down, and those that follow are refused until it ends.
void Main::onUncaughtError(const std::string&) {
    sendFlashLogs(UNCAUGHT_ERROR_REPORT);
}

bool Main::reportAllowed(const std::string& type) const {
    return report_->allowed(type);
}

int Main::manualReportCount() const {
    return report_->manualCount();
}

bool Main::reportCooldown() const {
    return report_->cooldown();
}

const std::shared_ptr<rt::BitmapData>& Main::heldScreenshot() const {
    return report_->heldScreenshot();
}

void Main::releaseScreenshot() {
    report_->releaseScreenshot();
}

void Main::takeAppScreenShot() {
    report_->takeScreenshot();
}

void Main::swipeHandler(double offsetX, double offsetY) {
    onSwipe().dispatch(offsetX, offsetY);
}

// Makes a relative address absolute, then adds the parameters and the platform. With a site of
// "S/" and the address "shop", a slash is put before "shop" and the one after "S" is taken off, so
// the result starts with "S/shop". An address that begins with "http" gets no site in front.
std::string Main::constructUrl(const std::string& url, const rt::Value& params) {
    std::string out = url;
    if (out.rfind("http", 0) != 0) {
        if (out.empty() || out[0] != '/') {
            out = "/" + out;
        }
        std::string site = Config::getStr("SITE_URL").value_or("");
        if (!site.empty() && site.back() == '/') {
            site.pop_back();
        }
        out = site + out;
    }
    rt::Value table = params.isObject() ? params.clone() : rt::Value::object();
    // When the caller already uses "p", that value is kept and the platform goes under "platform"
    // instead.
    if (table.has("p")) {
        table.set("platform", Device::plateform);
    } else {
        table.set("p", Device::plateform);
    }
    std::string pairs;
    for (auto& [k, v] : table.asObject()) {
        if (!pairs.empty()) {
            pairs += "&";
        }
        pairs += percentEncode(k) + "=" + percentEncode(v.toString());
    }
    // The pairs are never empty, as the platform is among them. An address that already has a
    // query is continued with "&".
    out += (out.find('?') == std::string::npos ? "?" : "&") + pairs;
    return out;
}

// Off mobile, a version of "1.2BETA" gives "v1.2". The ending is "P" when the default address
// equals the production one, else "D-" and the compile date, so the name can change with
// useServerTarget().
std::string Main::versionName() const {
    std::string v = "v";
    if (isMobile()) {
        v += MOBILE_VERSION();
    } else {
        std::string version = VERSION;
        if (auto pos = version.find("BETA"); pos != std::string::npos) {
            version.erase(pos, 4);
        }
        v += version;
    }
    v += DEFAULT_URL() == PROD_URL() ? std::string("P") : std::string("D-") + COMPILE_DATE;
    return v;
}

bool Main::frenchRuntime() {
    return Startup::frenchRuntime();
}

// ---- start-up

rt::Stage& Main::stage() {
    return *settings_.stage;
}

void Main::onAddedToStage() {
    startup_->onStage();

    root_ = rt::Sprite::create();
    root_->setName("main");
    containerPage_ = rt::Sprite::create();
    containerPage_->setName("container_page");
    interfaceLayer_ = rt::Sprite::create();
    interfaceLayer_->setName("interface");
    root_->addChild(containerPage_);
    root_->addChild(interfaceLayer_);
    // Without the editor symbols (a bare shell in tests) there is no root UI layer.
    std::string interfaceProblem;
    if (rt::SymbolLibrary::shared().has("mcInterface")) {
        try {
            interface_ = Interface::create(interfaceLayer_);
        } catch (const std::exception& e) {
            // Kept as text until the layers are sized and on stage; only then is the problem
            // shown.
            interfaceProblem = std::string("the root UI layer cannot be built: ") + e.what();
        }
    }
    double designW = DESIGN_WIDTH, designH = DESIGN_HEIGHT;
    double appW, appH;
    // On a mobile device the layout keeps its design size and is scaled to the screen, and the
    // design size also replaces an unknown screen size. Elsewhere the design size is the
    // application's own, so the scale is 1 unless the launch variables change it.
    if (isMobile()) {
        appW = Device::screenWidth > 0 ? Device::screenWidth : DESIGN_WIDTH;
        appH = Device::screenHeight > 0 ? Device::screenHeight : DESIGN_HEIGHT;
    } else {
        appW = settings_.appWidth > 0 ? settings_.appWidth : stage().stageWidth();
        appH = settings_.appHeight > 0 ? settings_.appHeight : stage().stageHeight();
        designW = appW;
        designH = appH;
    }
    AppInfo::setAppSize(appW, appH);
    setLoadingText("");
    // The launch variables change the application size but not the design size: a desktop window
    // of 800 by 600 with appWidth 400 is scaled by min(400/800, 600/600) = 0.5.
    if (flashVars_.has("appWidth")) {
        appW = flashVars_["appWidth"].toNumber();
    }
    if (flashVars_.has("appHeight")) {
        appH = flashVars_["appHeight"].toNumber();
    }
    AppInfo::setAppSize(appW, appH);
    root_->setX(appW / 2);
    root_->setY(appH / 2);
    AppInfo::setGlobalScale(std::min(appW / designW, appH / designH));
    for (auto& layer : {containerPage_, interfaceLayer_}) {
        if (layer) {
            layer->setScaleX(AppInfo::globalScale());
            layer->setScaleY(AppInfo::globalScale());
        }
    }
    stage().addChild(root_);
    Navigation::setContainer(containerPage_);
    connections_.emplace_back(stage().addEventListener(rt::SwipeEvent::SWIPE, [this](rt::Event& e) {
        auto& s = static_cast<rt::SwipeEvent&>(e);
        swipeHandler(s.offsetX, s.offsetY);
    }));
    // Without its root layer the start-up stops here, and the target file is not read.
    if (!interfaceProblem.empty()) {
        showDataProblem(DataProblem::STARTUP, interfaceProblem);
        return;
    }
    startup_->readTargetFile();
}

void Main::showDataProblem(DataProblem kind, const std::string& why) {
    startup_->showDataProblem(kind, why);
}

std::shared_ptr<FallbackNotice> Main::dataNotice() const {
    return startup_->notice();
}

void Main::restartStartup() {
    startup_->restart();
}

void Main::loadContent(const rt::Value& args, bool) {
    startup_->loadContent(args);
}

rt::Value Main::configRequest() const {
    return startup_->configRequest();
}

void Main::fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                       std::function<void(const std::string& error)> onError) {
    startup_->fetchConfig(std::move(onReply), std::move(onError));
}

void Main::onConfigFilesLoadingError(const std::string& message) {
    startup_->configFailed(message);
}

void Main::onConfigFilesLoadingComplete() {
    startup_->configLoaded();
}

void Main::loadTexts(Callback onComplete, std::function<void(double)> onProgress) {
    startup_->loadTexts(std::move(onComplete), std::move(onProgress));
}

bool Main::switchLang(const std::string& lang, Callback onCompleteCallback) {
    return startup_->switchLang(lang, std::move(onCompleteCallback));
}

void Main::stopStepWatch() {
    startup_->stopStepWatch();
}

const std::string& Main::target() const {
    return startup_->target();
}

int Main::nbRetry() const {
    return startup_->nbRetry();
}

const std::string& Main::startupStep() const {
    return startup_->step();
}

void Main::setAvatarLoading(AvatarLoading loading) {
    Startup::setAvatarLoading(std::move(loading));
}

// A target other than "PREP" or "PROD" selects the development address.
void Main::useServerTarget(const std::string& target) {
    auto& st = statics();
    st.defaultUrl = target == "PREP" ? st.preprodUrl : target == "PROD" ? st.prodUrl : st.devUrl;
}

void Main::clearScheduled() {
    Updater::timer().clearEvents(this);
}

// The value is stored before the listeners hear of it. 0.99 still counts as progress, while 1 and
// above is completion. shared_from_this() needs a Main already owned by a shared pointer, so this
// must not be called from the constructor.
void Main::setLoadingProgress(double progress) {
    progress_ = progress;
    loadingEvents_.dispatch(
        LoadingEvent(progress < 1 ? LoadingEvent::LOADING_PROGRESS : LoadingEvent::LOADING_COMPLETE,
                     shared_from_this()));
}

void Main::setLoadingText(const std::string& text) {
    Main* main = instance();
    if (!main || !main->root_) {
        return;
    }
    // Outside debug mode any text only takes the clip off the stage; the clip itself is kept and
    // used again later.
    if (!Config::DEBUG() || text.empty()) {
        if (main->loadingText_ && main->loadingText_->parent()) {
            main->loadingText_->parent()->removeChild(main->loadingText_.get());
        }
        return;
    }
    if (!main->loadingText_) {
        main->loadingText_ = rt::SymbolLibrary::shared().create("mcTfLoading");
        if (!main->loadingText_) {
            return;
        }
        // The root's origin is the centre of the application, so minus half the size is its top
        // left corner: -200 and -150 for 400 by 300.
        main->loadingText_->setX(-appWidth() / 2);
        main->loadingText_->setY(-appHeight() / 2);
    }
    if (auto clip = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(main->loadingText_)) {
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(clip->findPath("tf"))) {
            tf->setText(text);
        }
    }
    // It hangs on the root and not in one of the two layers, so the global scale does not apply to
    // it.
    main->root_->addChild(main->loadingText_);
}

}  // namespace velto
