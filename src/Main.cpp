#include "Main.h"

#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ErrorReport.h"
#include "PreviewManager.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/DeviceFacts.h"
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
#include "utils/ConfigHttp.h"
#include "utils/Device.h"
#include "utils/Dock.h"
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

struct BackEntry {
    BackHandle handle;
    Main::BackHandler handler;
    std::string id;
    const void* tag = nullptr;
};

struct Statics {
    Main* instance = nullptr;
    std::string mobileVersion = "0";
    std::string devUrl, preprodUrl, prodUrl, defaultUrl;
    double appWidth = Main::DESIGN_WIDTH;
    double appHeight = Main::DESIGN_HEIGHT;
    double globalScale = 1;
    rt::Signal<double, double> onSwipe;
    rt::Signal<const std::string&> onApplicationStatus;
    rt::Signal<> invoked;
    double lastInvoke = 0;
    rt::Value lastInvokeEvent;
    std::vector<BackEntry> back;
    std::uint64_t nextBack = 1;
    std::function<bool()> softKeyboardMark;
    AvatarLoading avatar;
};

Statics& statics() {
    static Statics s;
    return s;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma - start);
        if (!item.empty()) {
            out.push_back(item);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return out;
}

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

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A name of the shipped sounds folder: plain segments only, nothing that climbs out.
bool safeRelative(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash - start);
        if (seg.empty() || seg == "." || seg == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

// The three music loops are built in: a few bars of soft chords, synthesised once.
std::shared_ptr<rt::SoundData> builtInSound(const std::string& name) {
    std::vector<double> notes;
    if (name == "music.waiting") {
        notes = {261.6, 329.6, 392.0, 329.6};
    } else if (name == "music.suspense") {
        notes = {220.0, 233.1, 220.0, 207.7};
    } else if (name == "music.endgame") {
        notes = {392.0, 493.9, 587.3, 784.0};
    } else {
        return nullptr;
    }
    const int rate = rt::SoundData::RATE;
    const std::size_t perNote = rate / 2;
    std::vector<float> pcm(notes.size() * perNote * 2);
    for (std::size_t n = 0; n < notes.size(); ++n) {
        for (std::size_t i = 0; i < perNote; ++i) {
            double t = static_cast<double>(i) / rate;
            double env = std::min(1.0, t * 40) * std::exp(-3 * t);
            float v = static_cast<float>(0.2 * env * std::sin(2 * M_PI * notes[n] * t));
            std::size_t k = (n * perNote + i) * 2;
            pcm[k] = v;
            pcm[k + 1] = v;
        }
    }
    return rt::SoundData::fromPcm(pcm.data(), notes.size() * perNote, rate, 2);
}

// Stands in for the avatar subsystem's 3D view until it exists: reports half-way, then
// complete, one frame apart.
class View3DStandIn : public ILoadable {
  public:
    void loadContent(const rt::Value& = {}, bool = true) override {
        auto self = std::static_pointer_cast<View3DStandIn>(shared_from_this());
        std::weak_ptr<View3DStandIn> weak = self;
        Updater::timer().addEventNextFrame([weak] {
            if (auto s = weak.lock()) {
                s->setLoadingProgress(0.5);
                Updater::timer().addEventNextFrame([weak] {
                    if (auto s2 = weak.lock()) {
                        s2->setLoadingProgress(1);
                    }
                });
            }
        });
    }
    void unloadContent() override {}
    double loadingProgress() const override { return progress_; }
    void setLoadingProgress(double p) override {
        progress_ = p;
        events_.dispatch(
            LoadingEvent(p < 1 ? LoadingEvent::LOADING_PROGRESS : LoadingEvent::LOADING_COMPLETE,
                         shared_from_this()));
    }
    rt::Signal<const LoadingEvent&>* loadingEvents() override { return &events_; }

  private:
    double progress_ = 0;
    rt::Signal<const LoadingEvent&> events_;
};

AvatarLoading standInAvatarLoading() {
    AvatarLoading a;
    a.loadItems = [](const std::vector<std::string>& files, std::function<void()> done,
                     std::function<void(double)> progress) {
        auto left = std::make_shared<std::size_t>(files.size());
        auto total = files.size();
        auto step = std::make_shared<std::function<void()>>();
        *step = [left, total, done, progress, step] {
            if (*left == 0) {
                done();
                *step = nullptr;
                return;
            }
            --*left;
            if (progress) {
                progress(static_cast<double>(total - *left) / static_cast<double>(total));
            }
            Updater::timer().addEventNextFrame([step] {
                if (*step) {
                    (*step)();
                }
            });
        };
        (*step)();
    };
    a.makeView3D = [] { return std::make_shared<View3DStandIn>(); };
    a.loadCatalog = [] {};
    return a;
}

}  // namespace

Main::Main(MainSettings settings) : settings_(std::move(settings)) {
    auto& st = statics();
    st.instance = this;
    dataDir_ = settings_.dataDir;
    flashVars_ = settings_.flashVars.isObject() ? settings_.flashVars : rt::Value::object();
    st.devUrl = settings_.devUrl;
    st.preprodUrl = settings_.preprodUrl;
    st.prodUrl = settings_.prodUrl;
    st.defaultUrl = st.devUrl;
    if (!st.avatar.makeView3D) {
        st.avatar = standInAvatarLoading();
    }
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
    if (root_ && root_->parent()) {
        root_->parent()->removeChild(root_.get());
    }
    auto& st = statics();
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
    return statics().appWidth;
}
double Main::appHeight() {
    return statics().appHeight;
}
double Main::globalScale() {
    return statics().globalScale;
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

void Main::setLastInvoke(double ms, const rt::Value& event) {
    statics().lastInvoke = ms;
    if (!event.isUndefined()) {
        statics().lastInvokeEvent = event;
    }
}

void Main::setAvatarLoading(AvatarLoading loading) {
    auto& a = statics().avatar;
    AvatarLoading fallback = standInAvatarLoading();
    a.loadItems = loading.loadItems ? std::move(loading.loadItems) : fallback.loadItems;
    a.makeView3D = loading.makeView3D ? std::move(loading.makeView3D) : fallback.makeView3D;
    a.loadCatalog = loading.loadCatalog ? std::move(loading.loadCatalog) : fallback.loadCatalog;
}

// ---- back-key stack

BackHandle Main::addButtonBackHandler(BackHandler handler, bool unique, const std::string& id,
                                      const void* tag) {
    auto& back = statics().back;
    if (unique) {
        std::erase_if(back, [&](const BackEntry& e) {
            return tag ? e.tag == tag : (!id.empty() && e.id == id);
        });
    }
    BackHandle handle{statics().nextBack++};
    back.push_back({handle, std::move(handler), id, tag});
    return handle;
}

void Main::removeButtonBackHandler(BackHandle handle) {
    auto& back = statics().back;
    for (auto it = back.begin(); it != back.end(); ++it) {
        if (it->handle == handle) {
            if (!it->id.empty()) {
                Log::info("[Main::removeButtonBackHandler]", it->id);
            }
            back.erase(it);
            return;
        }
    }
}

void Main::removeButtonBackHandler(const void* tag) {
    if (!tag) {
        return;
    }
    std::erase_if(statics().back, [&](const BackEntry& e) { return e.tag == tag; });
}

void Main::removeButtonBackHandlerById(const std::string& id) {
    if (id.empty()) {
        return;
    }
    auto& back = statics().back;
    if (std::erase_if(back, [&](const BackEntry& e) { return e.id == id; }) > 0) {
        Log::info("[Main::removeButtonBackHandler]", id);
    }
}

void Main::callButtonBackHandler(const rt::Value& args) {
    auto& st = statics();
    if (st.softKeyboardMark && st.softKeyboardMark()) {
        return;
    }
    if (!st.back.empty()) {
        BackEntry top = std::move(st.back.back());
        st.back.pop_back();
        Log::info("[Main::callButtonBackHandler]", top.id.empty() ? "null" : top.id);
        try {
            if (top.handler) {
                top.handler(args);
            }
        } catch (const std::exception& e) {
            st.back.push_back({BackHandle{st.nextBack++}, top.handler, "", top.tag});
            Log::error("[Main::callButtonBackHandler]", e.what());
        }
        return;
    }
    TrackerAPI::trackPageview("application", "exit");
    TrackerAPI::flushEvents();
    if (st.instance) {
        st.instance->exitApplication();
    }
}

void Main::clearButtonBackHandlers() {
    statics().back.clear();
}

std::size_t Main::backHandlerCount() {
    return statics().back.size();
}

std::vector<std::string> Main::backHandlerIds() {
    std::vector<std::string> ids;
    for (auto& e : statics().back) {
        ids.push_back(e.id);
    }
    return ids;
}

void Main::setSoftKeyboardMark(std::function<bool()> consumeOpenMark) {
    statics().softKeyboardMark = std::move(consumeOpenMark);
}

// ---- hooks of the base shell

void Main::exitApplication(bool confirm) {
    if (!Texts::exists("POPUP_EXIT_MESSAGE")) {
        confirm = false;
    }
    Log::info("[Main::exitApplication]", confirm);
    LocalStorage::flush();
    if (settings_.quit) {
        settings_.quit();
    }
}

void Main::forceReloadGame() {
    restartStartup();
}

void Main::getDeviceProperties(DevicePropertiesCallback) {}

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
    Log::info("[Main::openURL]", params.has("authKey") ? url : full);
    rt::SimulatedDevice::openExternal(full);
}

void Main::setGlobalValue(const std::string&, const rt::Value&) {}

namespace {
Main::ReportDialog& reportDialog() {
    static Main::ReportDialog dialog;
    return dialog;
}
}  // namespace

void Main::setReportDialog(ReportDialog dialog) {
    reportDialog() = std::move(dialog);
}

bool Main::reportAllowed(const std::string& type) const {
    if (reportCooldown_) {
        return false;
    }
    if (!Config::isReady()) {
        return true;
    }
    if (!Config::getBoolean("SEND_FLASH_LOGS")) {
        return false;
    }
    if (type == "manual" && manualReports_ >= Config::getInt("SEND_FLASH_LOGS_LIMIT")) {
        return false;
    }
    return true;
}

void Main::takeAppScreenShot() {
    screenshot_.reset();
    if (Config::getBoolean("SEND_APP_SCREENSHOT")) {
        try {
            int w = std::max(1, static_cast<int>(appWidth()));
            int h = std::max(1, static_cast<int>(appHeight()));
            auto shot = rt::BitmapData::create(w, h, false, 0xFF00FFFF);
            if (!shot || !settings_.stage) {
                throw std::runtime_error("no bitmap");
            }
            shot->draw(*settings_.stage);
            screenshot_ = shot;
        } catch (const std::exception& e) {
            Log::error("[Main::takeAppScreenShot]", e.what());
        }
    }
    Log::info("[Main::takeAppScreenShot] capture ok");
}

void Main::sendFlashLogs(const std::string& errorType, ReportCallback callback, bool withPicture,
                         const std::string& description) {
    std::string type = errorType.empty() ? "unknown" : errorType;
    if (!reportAllowed(type)) {
        if (callback) {
            callback(rt::Value());
        }
        return;
    }
    Log::info("[Main::sendFlashLogs]", type);
    TrackerAPI::trackPageview("err", type);
    if (type == "manual") {
        ++manualReports_;
    } else if (withPicture) {
        takeAppScreenShot();
    }
    pendingReport_ = std::move(callback);
    Device::checkNetwork();

    ErrorReportInfo info;
    auto* game = LiveGame::instance();
    bool inGame = game != nullptr;
    info.set(0, type);
    info.set(1, nbErrors_);
    info.set(2, VERSION);
    info.set(3, Device::getPlayerVersion());
    info.set(4, rt::DeviceFacts::current().operatingSystem());
    info.set(5, ErrorReportInfo::yesNo(Device::isMobile()));
    info.set(6, appProvider_);
    info.set(7, Device::version);
    info.set(8, Device::screenWidth);
    info.set(9, Device::screenHeight);
    info.set(10, Device::screenDPI);
    info.set(11, ErrorReportInfo::yesNo(Device::isMobileDataActive));
    info.set(12, ErrorReportInfo::yesNo(Device::isWifiActive));
    info.set(13, inGame ? rt::Value(game->state()) : rt::Value(""));
    info.set(14, inGame ? game->round() : 0);
    info.set(15, inGame ? game->questOrder() : 0);
    info.set(16, ErrorReportInfo::yesNo(withPicture));

    std::string text =
        ErrorReport::redact(ErrorReport::text(description, Log::bufferToString()), reportSecrets());
    Log::info("[Main::sendFlashLogs] length", text.size());
    auto zip = ErrorReport::archive(info, text);
    Log::info("[Main::sendFlashLogs] file", info.entryName());

    reportCooldown_ = true;
    Updater::timer().addEventFromNow(
        Config::getNum("SEND_FLASH_LOGS_COOLDOWN"), [this] { reportCooldown_ = false; }, this);
    if (!zip) {
        onReportComplete(CallError{std::string("archive failed"), 0}.toValue());
        return;
    }
    double uid = LocalStorage::currentUserId();
    std::string path = ErrorReport::path(info, rt::Value::numberToString(uid));
    // The application object may be gone when the upload ends.
    auto done = [](const rt::Value& value) {
        if (Main* m = Main::instance()) {
            m->onReportComplete(value);
        }
    };
    CallManager::postData(
        path, rt::Value::bytes(*zip), std::string("application/octet-stream"),
        [done](const rt::Value& reply) { done(reply); },
        [done](const CallError& error) { done(error.toValue()); });
}

std::vector<std::string> Main::reportSecrets() {
    std::vector<std::string> out;
    for (const char* key : {LocalStorage::SECRET_KEY, "deviceID"}) {
        rt::Value v = LocalStorage::getGlobalOption(key);
        if (!v.isNullish()) {
            out.push_back(v.toString());
        }
    }
    if (!Device::deviceID.empty()) {
        out.push_back(Device::deviceID);
    }
    return out;
}

void Main::onReportComplete(const rt::Value& value) {
    Log::info("[Main::onSendFlashLogsComplete]", value, value.toJson());
    ReportCallback cb = std::move(pendingReport_);
    pendingReport_ = nullptr;
    if (cb) {
        cb(value);
    }
    // A failed upload answers {msg, code}; the server's reply carries the report's id.
    bool ok = value.isObject() && value.has("id") && !value.has("code");
    if (ok && screenshot_) {
        auto shot = std::move(screenshot_);
        screenshot_.reset();
        PreviewManager::sendPreview(shot, "error", "flashError" + value["id"].toString(), 80, 0.9);
    }
}

void Main::sendManualFlashLogs() {
    // Also off before the configuration has loaded.
    if (!Config::getBoolean("SEND_FLASH_LOGS")) {
        return;
    }
    if (!reportAllowed("manual")) {
        PopupManager::add(PopupMessage::create(Texts::get("POPUP_WAIT_REPORT_ERROR_MESSAGE")),
                          "popup_report_ko");
        return;
    }
    takeAppScreenShot();
    auto answer = [](bool send, const std::string& description, bool withPicture) {
        Main* m = Main::instance();
        if (!m) {
            return;
        }
        if (!(send && withPicture)) {
            m->releaseScreenshot();
        }
        if (send) {
            m->sendFlashLogs("manual", {}, withPicture, description);
        }
    };
    if (reportDialog()) {
        reportDialog()(answer);
    } else {
        answer(true, "", false);
    }
}

void Main::swipeHandler(double offsetX, double offsetY) {
    onSwipe().dispatch(offsetX, offsetY);
}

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
    out += (out.find('?') == std::string::npos ? "?" : "&") + pairs;
    return out;
}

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
    return rt::DeviceFacts::current().language().value_or("") == "fr";
}

// ---- start-up

rt::Stage& Main::stage() {
    return *settings_.stage;
}

void Main::onAddedToStage() {
    for (auto& [k, v] : flashVars_.asObject()) {
        Log::info("flashVar " + k + "=" + v.toString());
    }
    LocalStorage::setup("VELTO");
    auto stageRef = settings_.stage;
    Updater::init([stageRef] { return stageRef ? stageRef->frameRate() : Updater::DEFAULT_FPS; });
    Device::init();

    root_ = rt::Sprite::create();
    root_->setName("main");
    containerPage_ = rt::Sprite::create();
    containerPage_->setName("container_page");
    interfaceLayer_ = rt::Sprite::create();
    interfaceLayer_->setName("interface");
    root_->addChild(containerPage_);
    root_->addChild(interfaceLayer_);
    Dock::setGlobalScale([] { return Main::globalScale(); });
    // Without the editor symbols (a bare shell in tests) there is no root UI layer.
    if (rt::SymbolLibrary::shared().has("mcInterface")) {
        interface_ = Interface::create(interfaceLayer_);
    }
    auto& st = statics();
    double designW = DESIGN_WIDTH, designH = DESIGN_HEIGHT;
    if (isMobile()) {
        st.appWidth = Device::screenWidth > 0 ? Device::screenWidth : DESIGN_WIDTH;
        st.appHeight = Device::screenHeight > 0 ? Device::screenHeight : DESIGN_HEIGHT;
    } else {
        st.appWidth = settings_.appWidth > 0 ? settings_.appWidth : stage().stageWidth();
        st.appHeight = settings_.appHeight > 0 ? settings_.appHeight : stage().stageHeight();
        designW = st.appWidth;
        designH = st.appHeight;
    }
    setLoadingText("");
    if (flashVars_.has("appWidth")) {
        st.appWidth = flashVars_["appWidth"].toNumber();
    }
    if (flashVars_.has("appHeight")) {
        st.appHeight = flashVars_["appHeight"].toNumber();
    }
    root_->setX(st.appWidth / 2);
    root_->setY(st.appHeight / 2);
    st.globalScale = std::min(st.appWidth / designW, st.appHeight / designH);
    for (auto& layer : {containerPage_, interfaceLayer_}) {
        if (layer) {
            layer->setScaleX(st.globalScale);
            layer->setScaleY(st.globalScale);
        }
    }
    stage().addChild(root_);
    Navigation::setContainer(containerPage_);
    connections_.emplace_back(stage().addEventListener(rt::SwipeEvent::SWIPE, [this](rt::Event& e) {
        auto& s = static_cast<rt::SwipeEvent&>(e);
        swipeHandler(s.offsetX, s.offsetY);
    }));
    readTargetFile();
}

void Main::readTargetFile() {
    setLoadingText("Load:0");
    setStep("target");
    auto text = readFile(dataDir_ + "/target.txt");
    if (!text) {
        std::string error = "cannot read " + dataDir_ + "/target.txt";
        Log::error("[Main::onAddedToStage]", error);
        setLoadingText("Load:0 -> " + error);
        setStep("failed");
        return;
    }
    loadContent(rt::Value::object({{"targetFile", *text}}));
}

void Main::restartStartup() {
    Log::info("[Main::restartStartup]");
    Updater::timer().clearEvents(this);
    nbRetry_ = 0;
    target_.clear();
    statics().defaultUrl = statics().devUrl;
    configLoaded_ = false;
    readTargetFile();
}

void Main::loadContent(const rt::Value& args, bool) {
    auto& st = statics();
    if (target_.empty()) {
        target_ = "DEV";
        if (args["targetFile"].isString()) {
            target_ = args["targetFile"].asString().substr(0, 4);
            setLoadingText("Load:1 -> " + target_);
            if (target_ == "PREP") {
                st.defaultUrl = st.preprodUrl;
            } else if (target_ == "PROD") {
                st.defaultUrl = st.prodUrl;
            }
        }
    }
    CallManager::setBaseUrl(st.defaultUrl);
    if (LocalStorage::applyTarget(target_)) {
        Log::info("[Main::loadContent] target changed, local store wiped", target_);
    }
    Navigation::go("loading", PageData{rt::Value(), shared_from_this()});
    setLoadingProgress(0);
    if (configLoaded_) {
        onConfigFilesLoadingComplete();
        return;
    }
    setStep("config");
    Config::reset();
    Config::loadFromUrl(
        st.defaultUrl, configRequest(), [this] { onConfigFilesLoadingComplete(); },
        [this](const std::string& error) { onConfigFilesLoadingError(error); });
}

rt::Value Main::configRequest() const {
    auto vars = rt::Value::object();
    if (double uid = LocalStorage::currentUserId(); uid != 0) {
        vars.set("uid", uid);
    }
    vars.set("locale", Device::locale ? rt::Value(*Device::locale) : rt::Value::null());
    vars.set("provider", appProvider_.empty() ? rt::Value::null() : rt::Value(appProvider_));
    vars.set("platform", appPlatform_.empty() ? rt::Value::null() : rt::Value(appPlatform_));
    vars.set("version", VERSION);
    return vars;
}

void Main::fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                       std::function<void(const std::string& error)> onError) {
    ConfigHttp::post(
        DEFAULT_URL() + "getConfig", configRequest(),
        [onReply, onError](const rt::Value& reply) {
            if (!reply.isObject() || reply.asObject().empty()) {
                onError("INVALID JSON");
                return;
            }
            onReply(reply);
        },
        [onError](int, const std::string& msg) { onError(msg); });
}

void Main::onConfigFilesLoadingError(const std::string& message) {
    Log::error("[Main::onConfigFilesLoadingError]", message, nbRetry_);
    Config::reset();
    if (nbRetry_ < 2) {
        ++nbRetry_;
        setStep("retry");
        retryTimer_ = Updater::timer().addEventFromNow(
            3000, [this] { loadContent(); }, this);
        return;
    }
    if (isMobile() || PopupManager::isOpened("popup_no_connexion")) {
        return;
    }
    stopStepWatch();
    // The text tables are not loaded yet: the texts are built in.
    bool fr = frenchRuntime();
    PopupManager::show(
        PopupMessage::create(
            fr ? "Il semble que la connexion au jeu ne se fasse pas.<br/>Merci de réessayer "
                 "plus tard."
               : "Oops! There's a connection problem, please try again later.",
            fr ? "Problèmes de connexion" : "Connection problem", fr ? "Recharger" : "Reload"),
        "popup_no_connexion", [this](const PopupResult&) { forceReloadGame(); });
}

void Main::onConfigFilesLoadingComplete() {
    configLoaded_ = true;
    if (interface_ && !interfaceReady_) {
        interfaceReady_ = true;
        interface_->init();
        interface_->updatePosition();
    }
    setLoadingProgress(0.2);
    if (auto site = Config::getStr("SITE_URL")) {
        CallManager::setBaseUrl(*site);
    }
    Device::startTrafficBooster();
    if (Config::getBoolean("MAINTENANCE")) {
        setLoadingText("Load:2 -> Maintenance");
        setStep("maintenance");
        bool fr = frenchRuntime();
        PopupManager::show(
            PopupMessage::create(
                fr ? "Veltora est en maintenance, merci de revenir dans quelques minutes."
                   : "Veltora is under maintenance, please come back in a few minutes.",
                "Maintenance", fr ? "Quitter" : "Exit"),
            "popup_maintenance", [this](const PopupResult&) { exitApplication(); });
        return;
    }
    setLoadingText("Load:2");
    if (isMobile()) {
        if (LocalStorage::getGlobalOption("lang").isNullish()) {
            std::string lang = Config::getStr("DEFAULT_LANGUAGE").value_or("en");
            auto allowed = splitList(Config::getStr("ALLOWED_LANGUAGES").value_or(""));
            if (Device::language &&
                std::find(allowed.begin(), allowed.end(), *Device::language) != allowed.end()) {
                lang = *Device::language;
            }
            LocalStorage::setGlobalOption("lang", lang);
            Log::info("[Main::onConfigFilesLoadingComplete] lang", lang);
        }
        Texts::setFilesDirectory(Config::getStr("STATIC_URL").value_or("") + "swf/");
    }
    setStep("texts");
    loadTexts([this] { onTextsComplete(); }, [this](double p) { onTextsProgress(p); });
}

void Main::loadTexts(Callback onComplete, std::function<void(double)> onProgress) {
    Texts::reset();
    auto files = splitList(Config::getStr("TEXTS_FILES").value_or(""));
    rt::Value stored = LocalStorage::getGlobalOption("lang");
    std::string lang = stored.isNullish() || stored.toString().empty()
                           ? (Device::language.value_or("") == "fr" ? "fr" : "en")
                           : stored.toString();
    // A stored language that cannot name a folder falls back to English.
    if (!Texts::setLang(lang)) {
        lang = "en";
        Texts::setLang(lang);
    }
    LocalStorage::setGlobalOption("lang", lang);
    auto location =
        Texts::languageLocation(Config::getStr("TEXTS_FILES_LOCATION").value_or(""), lang);
    for (auto& f : files) {
        Texts::addFile(location.value_or("") + f);
    }
    Texts::load(std::move(onComplete), std::move(onProgress));
    initRemoting();
}

void Main::initRemoting() {
    std::string gateway =
        Config::getStr("AMFPHP_HOST").value_or("") + Config::getStr("AMFPHP_GATEWAY").value_or("");
    ServiceManager::setDebugOutput([](const rt::Array& values) {
        std::string line;
        for (auto& v : values) {
            line += (line.empty() ? "" : ", ") + v.toString();
        }
        Log::info(line);
    });
    ServiceManager::setErrorOutput([](const rt::Array& values) {
        std::string line;
        for (auto& v : values) {
            line += (line.empty() ? "" : ", ") + v.toString();
        }
        Log::error(line);
    });
    ServiceManager::init(gateway, Config::getNum("CALL_TIMEOUT"), 0,
                         Config::getNum("MAX_CONCURRENT_CALLS"));
    rt::Value key = LocalStorage::getGlobalOption("authKey");
    if (!key.isNullish() && !key.toString().empty()) {
        ServiceManager::setRemoteCredentials(rt::Value::object({{"authKey", key.toString()}}));
    }
}

void Main::onTextsProgress(double p) {
    setLoadingProgress(0.2 + 0.2 * p);
}

void Main::onTextsComplete() {
    setStep("items");
    std::string items = Config::getStr("ITEMS_SWF_FILES").value_or("");
    if (auto pos = items.find("data/0.swf"); pos != std::string::npos) {
        items.erase(pos, std::string("data/0.swf").size());
    }
    Config::setValue("ITEMS_SWF_FILES", items);
    auto files = splitList(items);
    if (files.empty()) {
        loadView3D();
        return;
    }
    statics().avatar.loadItems(
        files, [this] { loadView3D(); }, [this](double p) { setLoadingProgress(0.4 + 0.2 * p); });
}

void Main::loadView3D() {
    setStep("view3d");
    view3d_ = statics().avatar.makeView3D();
    if (auto* events = view3d_ ? view3d_->loadingEvents() : nullptr) {
        view3dConnection_ = events->add([this](const LoadingEvent& e) {
            if (e.type() == LoadingEvent::LOADING_PROGRESS) {
                setLoadingProgress(0.6 + 0.4 * e.loadingProgress());
            } else if (e.type() == LoadingEvent::LOADING_COMPLETE) {
                onView3DComplete();
            }
        });
    }
    if (view3d_) {
        view3d_->loadContent();
    }
    statics().avatar.loadCatalog();
    loadSounds();
}

void Main::loadSounds() {
    auto text = readFile(dataDir_ + "/sounds/sounds.json");
    auto list = text ? rt::Value::parseJson(*text) : std::nullopt;
    if (!list || !list->isArray()) {
        Log::warning("[Main::loadSounds] no sound list");
        return;
    }
    auto& sounds = rt::SoundManager::shared();
    for (auto& entry : list->asArray()) {
        if (!entry["name"].isString() || !entry["source"].isString()) {
            continue;
        }
        const std::string& name = entry["name"].asString();
        const std::string& source = entry["source"].asString();
        if (source.find(".mp3", 1) != std::string::npos) {
            if (!safeRelative(source)) {
                continue;
            }
            if (auto bytes = readFile(dataDir_ + "/sounds/" + source)) {
                sounds.addMp3(name, *bytes);
            }
        } else if (auto data = builtInSound(source)) {
            sounds.addSound(name, data);
        }
    }
}

void Main::onView3DComplete() {
    if (step_ != "view3d") {
        return;
    }
    setLoadingText("");
    TrackerAPI::trackPageview("loader", "mainComplete");
    view3dConnection_.disconnect();
    KeyboardManager::init(settings_.stage);
    setStep("login");
    Navigation::go("login");
}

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
        main->loadingText_->setX(-appWidth() / 2);
        main->loadingText_->setY(-appHeight() / 2);
    }
    if (auto clip = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(main->loadingText_)) {
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(clip->findPath("tf"))) {
            tf->setText(text);
        }
    }
    main->root_->addChild(main->loadingText_);
}

void Main::setStep(const std::string& step) {
    step_ = step;
    stopStepWatch();
    // A step that never ends would leave a loading page forever: after a long wait the
    // player is offered to start again or to quit.
    if (step == "config" || step == "texts" || step == "items" || step == "view3d") {
        stepTimer_ = Updater::timer().addEventFromNow(
            STEP_TIMEOUT_MS, [this] { onStepStuck(); }, this);
    }
}

void Main::stopStepWatch() {
    if (stepTimer_) {
        Updater::timer().clearEvent(stepTimer_);
        stepTimer_ = 0;
    }
}

void Main::onStepStuck() {
    stepTimer_ = 0;
    Log::warning("[Main::onStepStuck]", step_);
    // The step may be the texts themselves: the question keeps built-in texts.
    bool fr = frenchRuntime();
    PopupManager::show(
        PopupYesNo::create(fr ? "Le chargement ne progresse plus. Voulez-vous réessayer ?"
                              : "Loading does not move on. Do you want to try again?",
                           fr ? "Chargement bloqué" : "Loading is stuck",
                           fr ? "Réessayer" : "Retry", fr ? "Quitter" : "Exit"),
        "popup_startup_stuck", [this](const PopupResult& result) {
            if (result.get(0).toString() == PopupYesNo::YES) {
                restartStartup();
            } else {
                exitApplication(false);
            }
        });
}

// ---- language switch

bool Main::switchLang(const std::string& lang, Callback onCompleteCallback) {
    std::string current = Texts::lang();
    std::string requested = lang.substr(0, 2);
    LocalStorage::setUserOption("autoGeoLang", true);
    if (lang.empty()) {
        requested = current == "en" ? "fr" : "en";
    }
    bool reload = requested != current;
    if (LiveGame::instance()) {
        std::string upper = requested;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        PopupManager::show(
            PopupMessage::create(Texts::get("CANT_SWITCH_TO_" + upper + "_DURING_GAME")));
        if (onCompleteCallback) {
            onCompleteCallback();
        }
        return false;
    }
    const auto& me = Player::me();
    Interface::wait("LOADING");
    CallManager::httpPost(
        "go/setLanguage", rt::Value::object({{"uid", me ? me->AMFUserId : 0}, {"lang", requested}}),
        [this, reload, onCompleteCallback](const rt::Value& reply) {
            if (!reload) {
                Interface::stopWait();
                if (onCompleteCallback) {
                    onCompleteCallback();
                }
                return;
            }
            if (reply["status"].toString() != "ok") {
                Log::error("[Main::switchLang] refused", reply.toJson());
                PopupManager::show(PopupError::create("ERROR"));
                Interface::stopWait();
                if (onCompleteCallback) {
                    onCompleteCallback();
                }
                return;
            }
            LocalStorage::setGlobalOption("lang", reply["lang"].toString());
            // The configuration comes into a table of its own and replaces the current one
            // only once it has loaded, so a failed switch keeps the client configured.
            fetchConfig(
                [this, onCompleteCallback](const rt::Value& table) {
                    Config::reset();
                    Config::setValues(table);
                    if (auto site = Config::getStr("SITE_URL")) {
                        CallManager::setBaseUrl(*site);
                    }
                    switchConnection_ =
                        Texts::onLoaded().addOnce([this] { onSwitchTextsLoaded(); });
                    loadTexts(onCompleteCallback ? onCompleteCallback : Callback([] {}), {});
                },
                [onCompleteCallback](const std::string& error) {
                    Log::error("[Main::switchLang] configuration", error);
                    Interface::stopWait();
                    if (onCompleteCallback) {
                        onCompleteCallback();
                    }
                });
        },
        [](const CallError& error) {
            Log::error("[Main::switchLang]", error.msg.value_or(""), error.code);
        });
    return true;
}

void Main::onSwitchTextsLoaded() {
    Tools::applyAllTexts();
    initRemoting();
    if (auto& me = Player::me()) {
        me->getInfos([](const auto&) { Interface::stopWait(); });
    } else {
        Interface::stopWait();
    }
}

}  // namespace velto
