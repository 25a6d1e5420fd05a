#include "Startup.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "Main.h"
#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/codec/Sha256.h"
#include "platform/display/Stage.h"
#include "platform/sound/SoundData.h"
#include "platform/sound/SoundManager.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/ConfigHttp.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/events/LoadingEvent.h"
#include "utils/keyboard/KeyboardManager.h"
#include "utils/music/SoundLoader.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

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

AvatarLoading& avatar() {
    static AvatarLoading a = AvatarLoading::standIn();
    return a;
}

}  // namespace

Startup::Startup(Main& app) : app_(app) {}

Startup::~Startup() {
    Updater::timer().clearEvents(this);
}

void Startup::setAvatarLoading(AvatarLoading loading) {
    auto& a = avatar();
    AvatarLoading fallback = AvatarLoading::standIn();
    a.loadItems = loading.loadItems ? std::move(loading.loadItems) : fallback.loadItems;
    a.makeView3D = loading.makeView3D ? std::move(loading.makeView3D) : fallback.makeView3D;
    a.loadCatalog = loading.loadCatalog ? std::move(loading.loadCatalog) : fallback.loadCatalog;
}

void Startup::onStage() {
    for (auto& [k, v] : app_.flashVars().asObject()) {
        Log::info("flashVar " + k + "=" + v.toString());
    }
    LocalStorage::setup("VELTO");
    auto stageRef = app_.stagePtr();
    Updater::init([stageRef] { return stageRef ? stageRef->frameRate() : Updater::DEFAULT_FPS; });
    Device::init();
    // The device id is the guest's credential: the analytics records carry only a one-way
    // fingerprint of it, which still tells devices apart.
    TrackerAPI::customParams().set(
        "deviceId", Device::deviceID.empty() ? "" : rt::Sha256::hex(Device::deviceID));
}

void Startup::readTargetFile() {
    Main::setLoadingText("Load:0");
    setStep("target");
    auto text = readFile(app_.dataDir() + "/target.txt");
    if (!text) {
        std::string error = "cannot read " + app_.dataDir() + "/target.txt";
        Log::error("[Main::onAddedToStage]", error);
        Main::setLoadingText("Load:0 -> " + error);
        setStep("failed");
        return;
    }
    loadContent(rt::Value::object({{"targetFile", *text}}));
}

void Startup::restart() {
    Log::info("[Main::restartStartup]");
    Updater::timer().clearEvents(this);
    Updater::timer().clearEvents(&app_);
    nbRetry_ = 0;
    target_.clear();
    Main::setDefaultUrl(Main::DEV_URL());
    configLoaded_ = false;
    readTargetFile();
}

void Startup::loadContent(const rt::Value& args) {
    if (target_.empty()) {
        target_ = "DEV";
        if (args["targetFile"].isString()) {
            target_ = args["targetFile"].asString().substr(0, 4);
            Main::setLoadingText("Load:1 -> " + target_);
            if (target_ == "PREP") {
                Main::setDefaultUrl(Main::PREPROD_URL());
            } else if (target_ == "PROD") {
                Main::setDefaultUrl(Main::PROD_URL());
            }
        }
    }
    CallManager::setBaseUrl(Main::DEFAULT_URL());
    if (LocalStorage::applyTarget(target_)) {
        Log::info("[Main::loadContent] target changed, local store wiped", target_);
    }
    Navigation::go("loading", PageData{rt::Value(), app_.shared_from_this()});
    app_.setLoadingProgress(0);
    if (configLoaded_) {
        app_.onConfigFilesLoadingComplete();
        return;
    }
    setStep("config");
    Config::reset();
    Config::loadFromUrl(
        Main::DEFAULT_URL(), configRequest(), [this] { app_.onConfigFilesLoadingComplete(); },
        [this](const std::string& error) { app_.onConfigFilesLoadingError(error); });
}

rt::Value Startup::configRequest() const {
    auto vars = rt::Value::object();
    if (double uid = LocalStorage::currentUserId(); uid != 0) {
        vars.set("uid", uid);
    }
    vars.set("locale", Device::locale ? rt::Value(*Device::locale) : rt::Value::null());
    vars.set("provider",
             app_.appProvider().empty() ? rt::Value::null() : rt::Value(app_.appProvider()));
    vars.set("platform",
             app_.appPlatform().empty() ? rt::Value::null() : rt::Value(app_.appPlatform()));
    vars.set("version", Main::VERSION);
    return vars;
}

void Startup::fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                          std::function<void(const std::string& error)> onError) {
    ConfigHttp::post(
        Main::DEFAULT_URL() + "getConfig", configRequest(),
        [onReply, onError](const rt::Value& reply) {
            if (!reply.isObject() || reply.asObject().empty()) {
                onError("INVALID JSON");
                return;
            }
            onReply(reply);
        },
        [onError](int, const std::string& msg) { onError(msg); });
}

void Startup::configFailed(const std::string& message) {
    Log::error("[Main::onConfigFilesLoadingError]", message, nbRetry_);
    Config::reset();
    if (nbRetry_ < 2) {
        ++nbRetry_;
        setStep("retry");
        Updater::timer().addEventFromNow(
            3000, [this] { app_.loadContent(); }, this);
        return;
    }
    if (app_.isMobile() || PopupManager::isOpened("popup_no_connexion")) {
        return;
    }
    stopStepWatch();
    // The text tables are not loaded yet: the texts are built in.
    bool fr = Main::frenchRuntime();
    PopupManager::show(
        PopupMessage::create(
            fr ? "Il semble que la connexion au jeu ne se fasse pas.<br/>Merci de réessayer "
                 "plus tard."
               : "Oops! There's a connection problem, please try again later.",
            fr ? "Problèmes de connexion" : "Connection problem", fr ? "Recharger" : "Reload"),
        "popup_no_connexion", [this](const PopupResult&) { app_.forceReloadGame(); });
}

void Startup::configLoaded() {
    configLoaded_ = true;
    if (const auto& layer = app_.interface(); layer && !interfaceReady_) {
        interfaceReady_ = true;
        layer->init();
        layer->updatePosition();
    }
    app_.setLoadingProgress(0.2);
    if (auto site = Config::getStr("SITE_URL")) {
        CallManager::setBaseUrl(*site);
    }
    Device::startTrafficBooster();
    if (Config::getBoolean("MAINTENANCE")) {
        Main::setLoadingText("Load:2 -> Maintenance");
        setStep("maintenance");
        bool fr = Main::frenchRuntime();
        PopupManager::show(
            PopupMessage::create(
                fr ? "Veltora est en maintenance, merci de revenir dans quelques minutes."
                   : "Veltora is under maintenance, please come back in a few minutes.",
                "Maintenance", fr ? "Quitter" : "Exit"),
            "popup_maintenance", [this](const PopupResult&) { app_.exitApplication(); });
        return;
    }
    Main::setLoadingText("Load:2");
    if (app_.isMobile()) {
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
    loadTexts([this] { onTextsComplete(); },
              [this](double p) { app_.setLoadingProgress(0.2 + 0.2 * p); });
}

void Startup::loadTexts(std::function<void()> onComplete, std::function<void(double)> onProgress) {
    rt::Value stored = LocalStorage::getGlobalOption("lang");
    std::string lang = stored.isNullish() || stored.toString().empty()
                           ? (Device::language.value_or("") == "fr" ? "fr" : "en")
                           : stored.toString();
    loadTextsIn(lang, true, std::move(onComplete), std::move(onProgress));
}

void Startup::loadTextsIn(std::string lang, bool store, std::function<void()> onComplete,
                          std::function<void(double)> onProgress) {
    Texts::reset();
    auto files = splitList(Config::getStr("TEXTS_FILES").value_or(""));
    // A language that cannot name a folder falls back to English.
    if (!Texts::setLang(lang)) {
        lang = "en";
        Texts::setLang(lang);
    }
    if (store) {
        LocalStorage::setGlobalOption("lang", lang);
    }
    auto location =
        Texts::languageLocation(Config::getStr("TEXTS_FILES_LOCATION").value_or(""), lang);
    for (auto& f : files) {
        Texts::addFile(location.value_or("") + f);
    }
    Texts::load(std::move(onComplete), std::move(onProgress));
    initRemoting();
}

void Startup::initRemoting() {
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

void Startup::onTextsComplete() {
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
    avatar().loadItems(
        files, [this] { loadView3D(); },
        [this](double p) { app_.setLoadingProgress(0.4 + 0.2 * p); });
}

void Startup::loadView3D() {
    setStep("view3d");
    view3d_ = avatar().makeView3D();
    if (auto* events = view3d_ ? view3d_->loadingEvents() : nullptr) {
        view3dConnection_ = events->add([this](const LoadingEvent& e) {
            if (e.type() == LoadingEvent::LOADING_PROGRESS) {
                app_.setLoadingProgress(0.6 + 0.4 * e.loadingProgress());
            } else if (e.type() == LoadingEvent::LOADING_COMPLETE) {
                onView3DComplete();
            }
        });
    }
    if (view3d_) {
        view3d_->loadContent();
    }
    avatar().loadCatalog();
    loadSounds();
}

void Startup::loadSounds() {
    auto text = readFile(app_.dataDir() + "/sounds/sounds.json");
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
            if (auto bytes = readFile(app_.dataDir() + "/sounds/" + source)) {
                // Decoded beside the frame loop: start-up goes on while the effects decode.
                SoundLoader::loadBytes(name, std::move(*bytes));
            }
        } else if (auto data = builtInSound(source)) {
            sounds.addSound(name, data);
        }
    }
}

void Startup::onView3DComplete() {
    if (step_ != "view3d") {
        return;
    }
    Main::setLoadingText("");
    TrackerAPI::trackPageview("loader", "mainComplete");
    view3dConnection_.disconnect();
    KeyboardManager::init(app_.stagePtr());
    setStep("login");
    Navigation::go("login");
}

void Startup::setStep(const std::string& step) {
    step_ = step;
    stopStepWatch();
    // A step that never ends would leave a loading page forever: after a long wait the
    // player is offered to start again or to quit.
    if (step == "config" || step == "texts" || step == "items" || step == "view3d") {
        stepTimer_ = Updater::timer().addEventFromNow(
            STEP_TIMEOUT_MS, [this] { onStepStuck(); }, this);
    }
}

void Startup::stopStepWatch() {
    if (stepTimer_) {
        Updater::timer().clearEvent(stepTimer_);
        stepTimer_ = 0;
    }
}

void Startup::onStepStuck() {
    stepTimer_ = 0;
    Log::warning("[Main::onStepStuck]", step_);
    // The step may be the texts themselves: the question keeps built-in texts.
    bool fr = Main::frenchRuntime();
    PopupManager::show(
        PopupYesNo::create(fr ? "Le chargement ne progresse plus. Voulez-vous réessayer ?"
                              : "Loading does not move on. Do you want to try again?",
                           fr ? "Chargement bloqué" : "Loading is stuck",
                           fr ? "Réessayer" : "Retry", fr ? "Quitter" : "Exit"),
        "popup_startup_stuck", [this](const PopupResult& result) {
            if (result.get(0).toString() == PopupYesNo::YES) {
                restart();
            } else {
                app_.exitApplication(false);
            }
        });
}

// ---- language switch

bool Startup::switchLang(const std::string& lang, std::function<void()> onCompleteCallback) {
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
            // The new language is stored only once its texts are in (a reply without one changes
            // nothing), so a switch that fails half-way never leaves the next run in a language
            // this one did not show.
            if (!reply["lang"].isString() || reply["lang"].asString().empty()) {
                Log::error("[Main::switchLang] no language in", reply.toJson());
                Interface::stopWait();
                if (onCompleteCallback) {
                    onCompleteCallback();
                }
                return;
            }
            std::string newLang = reply["lang"].asString();
            // The configuration comes into a table of its own and replaces the current one
            // only once it has loaded, so a failed switch keeps the client configured.
            fetchConfig(
                [this, onCompleteCallback, newLang](const rt::Value& table) {
                    Config::reset();
                    Config::setValues(table);
                    if (auto site = Config::getStr("SITE_URL")) {
                        CallManager::setBaseUrl(*site);
                    }
                    switchConnection_ =
                        Texts::onLoaded().addOnce([this] { onSwitchTextsLoaded(); });
                    loadTextsIn(
                        newLang, false,
                        onCompleteCallback ? onCompleteCallback : std::function<void()>([] {}), {});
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

void Startup::onSwitchTextsLoaded() {
    LocalStorage::setGlobalOption("lang", Texts::lang());
    Tools::applyAllTexts();
    initRemoting();
    if (auto& me = Player::me()) {
        // The news and events come again, in the new language.
        me->events.reset();
        me->getInfos([](const auto&) { Interface::stopWait(); });
    } else {
        Interface::stopWait();
    }
}

}  // namespace velto
