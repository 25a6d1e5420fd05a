/*
 * Takes the client from the stage to the login page through a chain of steps: target file,
 * configuration, texts, items and 3D view. The end of one step starts the next, while step_ names
 * the one under way and a timer watches the slow ones. onStage first prepares the storage, timer
 * and device facts that the chain reads. A start-up problem sets dataProblem_, which holds the
 * chain until restart clears it and begins again at the target file; damaged sounds only raise a
 * notice. Once the client runs, switchLang loads the texts again with a fresh configuration.
 */
#include "Startup.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "music/SoundLoader.h"
#include "platform/codec/Sha256.h"
#include "platform/device/DeviceFacts.h"
#include "platform/display/Stage.h"
#include "platform/sound/SoundData.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/AppInfo.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/IConfigChannel.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/SoundList.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/events/LoadingEvent.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/FallbackNotice.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

// Empty pieces are dropped and spaces are kept: "a,,b," gives "a" and "b", and an empty text gives
// an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound includes size() itself: after a trailing comma start equals the size, where substr
    // is still valid and gives an empty piece.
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

// At most `maxBytes` of the file: a shipped file is small, and a huge one is never read whole.
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) {
    // A file that cannot be opened gives nullopt, while an empty one gives an empty string, so
    // callers can tell the two apart.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Read in pieces: a buffer of the largest size allowed would be written whole, tens of
    // megabytes resident for a file of a few kilobytes.
    std::string text;
    char piece[65536];
    while (text.size() < maxBytes && in) {
        // Asks for no more than is still allowed: with a limit of 4096 the first read asks for
        // 4096 bytes, not 65536. A short read at the end of the file sets the stream's fail state
        // and ends the loop; gcount still gives the bytes that came.
        in.read(piece,
                static_cast<std::streamsize>(std::min(sizeof piece, maxBytes - text.size())));
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

constexpr std::size_t MAX_TARGET_BYTES = 4096;
// Far above any shipped sound effect.
constexpr std::size_t MAX_SOUND_BYTES = std::size_t{16} << 20;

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
    // Half a second for each note, so the four notes of a loop last two seconds.
    const std::size_t perNote = rate / 2;
    std::vector<float> pcm(notes.size() * perNote * 2);
    for (std::size_t n = 0; n < notes.size(); ++n) {
        for (std::size_t i = 0; i < perNote; ++i) {
            double t = static_cast<double>(i) / rate;
            // The volume rises from zero to full in 25 ms (t * 40 reaches 1), so a note does not
            // start with a click, and decays meanwhile: after half a second exp(-1.5) leaves about
            // 0.22 of it.
            double env = std::min(1.0, t * 40) * std::exp(-3 * t);
            float v = static_cast<float>(0.2 * env * std::sin(2 * M_PI * notes[n] * t));
            // Left and right samples alternate. With 100 frames a note, frame 3 of the second note
            // starts at (100 + 3) * 2 = 206.
            std::size_t k = (n * perNote + i) * 2;
            pcm[k] = v;
            pcm[k + 1] = v;
        }
    }
    return rt::SoundData::fromPcm(pcm.data(), notes.size() * perNote, rate, 2);
}

// One set of functions shared by all Startup objects. It holds the standIn() ones until
// setAvatarLoading replaces them, so the steps can call them without a null test.
AvatarLoading& avatar() {
    static AvatarLoading a = AvatarLoading::standIn();
    return a;
}

}  // namespace

Startup::Startup(StartupHost& app) : app_(app) {}

Startup::~Startup() {
    // The timed events capture this; those registered under this owner must not fire after the
    // object is gone.
    Updater::timer().clearEvents(this);
}

void Startup::setAvatarLoading(AvatarLoading loading) {
    // A function left empty in the argument is filled from standIn(), not from the set installed
    // before, so each call replaces all three.
    auto& a = avatar();
    AvatarLoading fallback = AvatarLoading::standIn();
    a.loadItems = loading.loadItems ? std::move(loading.loadItems) : fallback.loadItems;
    a.makeView3D = loading.makeView3D ? std::move(loading.makeView3D) : fallback.makeView3D;
    a.loadCatalog = loading.loadCatalog ? std::move(loading.loadCatalog) : fallback.loadCatalog;
}

bool Startup::frenchRuntime() {
    // Asks the device rather than the text tables, because the messages that use it can appear
    // before any texts are loaded. Anything but exactly "fr", a missing language included, means
    // English.
    return rt::DeviceFacts::current().language().value_or("") == "fr";
}

void Startup::onStage() {
    for (auto& [k, v] : app_.flashVars().asObject()) {
        Log::info("flashVar " + k + "=" + v.toString());
    }
    LocalStorage::setup("VELTO");
    auto stageRef = app_.stagePtr();
    // The function owns a reference to the stage and asks for the frame rate at each call, so a
    // later change of rate is seen. Without a stage the default rate serves.
    Updater::init([stageRef] { return stageRef ? stageRef->frameRate() : Updater::DEFAULT_FPS; });
    // Comes before the tracker parameters, which read the device id. An empty id is passed on
    // empty, since hashing it would give all such devices the same fingerprint.
    Device::init();
    // The device id is the guest's credential: the analytics records carry only a one-way
    // fingerprint of it, which still tells devices apart.
    TrackerAPI::customParams().set(
        "deviceId", Device::deviceID.empty() ? "" : rt::Sha256::hex(Device::deviceID));
}

bool Startup::isTargetText(const std::string& text) {
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7E), so a
    // binary or accented file is refused.
    bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
    });
    // all_of is true for an empty text; the second test refuses it, along with one made of blanks
    // only.
    return printable && text.find_first_not_of(" \t\r\n") != std::string::npos;
}

// First link of the chain, also used by restart. Without a usable target the step becomes "failed"
// and nothing further is loaded until the player retries from the notice.
void Startup::readTargetFile() {
    app_.showLoadingText("Load:0");
    setStep("target");
    std::string path = app_.dataDir() + "/target.txt";
    auto text = readFile(path, MAX_TARGET_BYTES);
    if (!text || !isTargetText(*text)) {
        std::string error = text ? path + " is not a line of text" : "cannot read " + path;
        Log::error("[Main::onAddedToStage]", error);
        app_.showLoadingText("Load:0 -> " + error);
        setStep("failed");
        // Without a word the player would face a blank screen for good.
        showDataProblem(DataProblem::STARTUP, error);
        return;
    }
    loadContent(rt::Value::object({{"targetFile", *text}}));
}

void Startup::restart() {
    Log::info("[Main::restartStartup]");
    // The old run's events go first, or a pending configuration retry or step timeout would act on
    // the new run.
    Updater::timer().clearEvents(this);
    dataProblem_ = false;
    app_.clearScheduled();
    nbRetry_ = 0;
    // loadContent reads the target file's text only while target_ is empty. The server goes back
    // to DEV here because loadContent switches it only for PREP and PROD. interfaceReady_ is left
    // alone, so the interface layer is not initialised twice.
    target_.clear();
    app_.useServerTarget("DEV");
    configLoaded_ = false;
    readTargetFile();
}

void Startup::loadContent(const rt::Value& args) {
    // The target is settled on the first pass; a configuration retry comes with empty arguments
    // and keeps it.
    if (target_.empty()) {
        target_ = "DEV";
        if (args["targetFile"].isString()) {
            // Four characters are enough to tell the servers apart and leave out a line end after
            // a four-letter word: "PROD" followed by a newline gives "PROD". "PREPROD" gives
            // "PREP".
            target_ = args["targetFile"].asString().substr(0, 4);
            app_.showLoadingText("Load:1 -> " + target_);
            if (target_ == "PREP") {
                app_.useServerTarget("PREP");
            } else if (target_ == "PROD") {
                app_.useServerTarget("PROD");
            }
        }
    }
    CallManager::setBaseUrl(app_.serverUrl());
    // Has to precede configRequest, which reads the stored user id: after a change of target, the
    // request is built from the wiped store.
    if (LocalStorage::applyTarget(target_)) {
        Log::info("[Main::loadContent] target changed, local store wiped", target_);
    }
    Navigation::go("loading", PageData{rt::Value(), app_.loadingSource()});
    // When a start-up problem is on record by now, its notice has taken over and no configuration
    // is requested behind it.
    if (dataProblem_) {
        return;
    }
    app_.setLoadingProgress(0);
    // A configuration that is already in is not fetched again: the application's handler is called
    // at once and the chain goes on from there.
    if (configLoaded_) {
        app_.onConfigFilesLoadingComplete();
        return;
    }
    setStep("config");
    Config::reset();
    Config::loadFromUrl(
        app_.serverUrl(), configRequest(), [this] { app_.onConfigFilesLoadingComplete(); },
        [this](const std::string& error) { app_.onConfigFilesLoadingError(error); });
}

rt::Value Startup::configRequest() const {
    // The user id is left out when there is none (0), whereas an unknown locale, provider or
    // platform is sent as an explicit null. The first load and the language switch send the same
    // fields.
    auto vars = rt::Value::object();
    if (double uid = LocalStorage::currentUserId(); uid != 0) {
        vars.set("uid", uid);
    }
    vars.set("locale", Device::locale ? rt::Value(*Device::locale) : rt::Value::null());
    vars.set("provider",
             app_.appProvider().empty() ? rt::Value::null() : rt::Value(app_.appProvider()));
    vars.set("platform",
             app_.appPlatform().empty() ? rt::Value::null() : rt::Value(app_.appPlatform()));
    vars.set("version", AppInfo::VERSION);
    return vars;
}

void Startup::fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                          std::function<void(const std::string& error)> onError) {
    // Only hands the table to the caller and leaves Config as it is. An empty object counts as a
    // failure, like a reply that is no object, so the caller is not given a table with nothing in
    // it.
    ConfigChannel::get().post(
        app_.serverUrl() + "getConfig", configRequest(),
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
    // Nothing of a half-loaded table may remain for the next attempt.
    Config::reset();
    // Two retries, so three attempts: the first two failures raise nbRetry_ to 1 and 2 and wait
    // three seconds each, the third falls through to the popup. The "retry" step has no watch, so
    // the wait is not taken for a stuck step.
    if (nbRetry_ < 2) {
        ++nbRetry_;
        setStep("retry");
        Updater::timer().addEventFromNow(
            3000, [this] { app_.loadContent({}, true); }, this);
        return;
    }
    // The mobile shell has a no-connection dialog of its own, and a popup that is already open is
    // not shown twice.
    if (app_.isMobile() || PopupManager::isOpened("popup_no_connexion")) {
        return;
    }
    // Otherwise the question about a stuck step would come up over this message.
    stopStepWatch();
    // The text tables are not loaded yet: the texts are built in.
    bool fr = frenchRuntime();
    std::string title = fr ? "Problèmes de connexion" : "Connection problem";
    std::string reload = fr ? "Recharger" : "Reload";
    auto popup = PopupMessage::create(
        fr ? "Il semble que la connexion au jeu ne se fasse pas.<br/>Merci de réessayer "
             "plus tard."
           : "Oops! There's a connection problem, please try again later.",
        title, reload);
    if (popup->damage().empty()) {
        PopupManager::show(popup, "popup_no_connexion",
                           [this](const PopupResult&) { app_.forceReloadGame(); });
    } else {
        // The popup's symbols are damaged: the notice still reaches the player.
        Log::error("[Main::onConfigFilesLoadingError] popup", popup->damage());
        showNotice(title,
                   fr ? "Il semble que la connexion au jeu ne se fasse pas. Merci de réessayer "
                        "plus tard."
                      : "Oops! There's a connection problem, please try again later.",
                   {{reload, [this] { app_.forceReloadGame(); }}});
    }
}

void Startup::configLoaded() {
    configLoaded_ = true;
    // This method runs again after a restart, but the layer is set up once. Without a layer the
    // flag stays false, so a later pass can still do it.
    if (const auto& layer = app_.interface(); layer && !interfaceReady_) {
        interfaceReady_ = true;
        layer->init();
        layer->updatePosition();
    }
    app_.setLoadingProgress(0.2);
    // From here on calls go to the configured site; without one, the address set in loadContent
    // stays.
    if (auto site = Config::getStr("SITE_URL")) {
        CallManager::setBaseUrl(*site);
    }
    Device::startTrafficBooster();
    // The chain stops here: no texts are loaded, so the message is built in, and its one button
    // leaves the application. The "maintenance" step is not watched, so the page can stay up.
    if (Config::getBoolean("MAINTENANCE")) {
        app_.showLoadingText("Load:2 -> Maintenance");
        setStep("maintenance");
        bool fr = frenchRuntime();
        std::string message = fr ? "Veltora est en maintenance, merci de revenir dans quelques "
                                   "minutes."
                                 : "Veltora is under maintenance, please come back in a few "
                                   "minutes.";
        std::string exit = fr ? "Quitter" : "Exit";
        auto popup = PopupMessage::create(message, "Maintenance", exit);
        if (popup->damage().empty()) {
            PopupManager::show(popup, "popup_maintenance",
                               [this](const PopupResult&) { app_.exitApplication(true); });
        } else {
            // The popup's symbols are damaged: the notice still reaches the player.
            Log::error("[Main::onConfigFilesLoadingComplete] maintenance popup", popup->damage());
            showNotice("Maintenance", message, {{exit, [this] { app_.exitApplication(true); }}});
        }
        return;
    }
    app_.showLoadingText("Load:2");
    if (app_.isMobile()) {
        // A language is chosen only when none is stored. With "en,fr" allowed, a device in "fr"
        // gets "fr"; one in "de" gets DEFAULT_LANGUAGE, or "en" when that is not set.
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
    // Registered before the load starts, so that a load which ends at once is still checked.
    textsCheck_ = Texts::onLoaded().addOnce([this] { checkTexts(); });
    // The bar is shared out among the steps: texts fill 0.2 to 0.4, items 0.4 to 0.6 and the 3D
    // view 0.6 to 1. Half the texts therefore show as 0.3.
    loadTexts([this] { onTextsComplete(); },
              [this](double p) { app_.setLoadingProgress(0.2 + 0.2 * p); });
}

void Startup::loadTexts(std::function<void()> onComplete, std::function<void(double)> onProgress) {
    // A stored language wins over the device's. With none stored, or an empty one, only a device
    // in "fr" gets French.
    rt::Value stored = LocalStorage::getGlobalOption("lang");
    std::string lang = stored.isNullish() || stored.toString().empty()
                           ? (Device::language.value_or("") == "fr" ? "fr" : "en")
                           : stored.toString();
    loadTextsIn(lang, true, std::move(onComplete), std::move(onProgress));
}

void Startup::loadTextsIn(std::string lang, bool store, std::function<void()> onComplete,
                          std::function<void(double)> onProgress) {
    // Clears the previous language's tables and file list before the new files are added. Start-up
    // calls this with store set; the language switch does not, and leaves the storing to
    // onSwitchTextsLoaded.
    Texts::reset();
    auto files = splitList(Config::getStr("TEXTS_FILES").value_or(""));
    // A language that cannot name a folder falls back to English.
    if (!Texts::setLang(lang)) {
        lang = "en";
        Texts::setLang(lang);
    }
    // Comes after the fallback, so the language kept is the one really loaded and not the one
    // refused.
    if (store) {
        LocalStorage::setGlobalOption("lang", lang);
    }
    auto location =
        Texts::languageLocation(Config::getStr("TEXTS_FILES_LOCATION").value_or(""), lang);
    for (auto& f : files) {
        Texts::addFile(location.value_or("") + f);
    }
    Texts::load(std::move(onComplete), std::move(onProgress));
    // Runs as soon as the load has been started and does not wait for the texts: it needs only the
    // configuration and the stored key.
    initRemoting();
}

// Sets up the remote calls from the current configuration, and so runs again when a language
// switch has brought a new one.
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
    // The stored key is passed on so that calls can be made under it. When it is missing or empty,
    // the credentials are not touched.
    if (!key.isNullish() && !key.toString().empty()) {
        ServiceManager::setRemoteCredentials(rt::Value::object({{"authKey", key.toString()}}));
    }
}

void Startup::onTextsComplete() {
    setStep("items");
    std::string items = Config::getStr("ITEMS_SWF_FILES").value_or("");
    // Takes one file out of the list. "data/0.swf,data/1.swf" becomes ",data/1.swf", and splitList
    // drops the empty piece in front. The shortened list is written back, so later readers of the
    // setting see it too.
    if (auto pos = items.find("data/0.swf"); pos != std::string::npos) {
        items.erase(pos, std::string("data/0.swf").size());
    }
    Config::setValue("ITEMS_SWF_FILES", items);
    auto files = splitList(items);
    // With no item files there is no load whose end could start the next step, so it is started
    // here.
    if (files.empty()) {
        loadView3D();
        return;
    }
    avatar().loadItems(
        files, [this] { loadView3D(); },
        [this](double p) { app_.setLoadingProgress(0.4 + 0.2 * p); });
}

void Startup::loadView3D() {
    // The items may finish loading after a start-up problem was shown; the chain must not go on
    // behind the notice.
    if (dataProblem_) {
        return;
    }
    setStep("view3d");
    view3d_ = avatar().makeView3D();
    if (auto* events = view3d_ ? view3d_->loadingEvents() : nullptr) {
        // Listens before loadContent is called, so a view that completes during that call is not
        // missed.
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
    // The catalogue and the sounds are started beside the view. The login page waits only for the
    // view's completion event.
    avatar().loadCatalog();
    loadSounds();
}

void Startup::loadSounds() {
    std::string listPath = app_.dataDir() + "/sounds/sounds.json";
    // The extra byte lets a list over the JSON limit arrive longer than the limit, instead of
    // being cut to a size that looks allowed.
    auto text = readFile(listPath, rt::Value::MAX_JSON_BYTES + 1);
    auto list = text ? SoundList::parse(*text) : std::nullopt;
    if (!list) {
        std::string why = listPath + (text ? " is not a JSON list of sounds" : " cannot be read");
        Log::warning("[Main::loadSounds] no sound list", why);
        showDataProblem(DataProblem::SOUNDS, why);
        return;
    }
    std::vector<std::string> broken;
    auto& sounds = rt::SoundManager::shared();
    // A file found damaged while it decodes is told like one found damaged here.
    soundFiles_.clear();
    // Connected before the loop, so that it is in place when the first file is handed to the
    // decoder.
    soundFailures_ =
        SoundLoader::onLoadFailed().add([this](const std::string& name, const std::string& why) {
            // Only files noted by this run are reported: other names are ignored, and erasing the
            // entry keeps a file from being reported twice.
            auto it = soundFiles_.find(name);
            if (it == soundFiles_.end()) {
                return;
            }
            std::string problem = it->second + ": " + why;
            soundFiles_.erase(it);
            Log::warning("[Main::loadSounds]", problem);
            showDataProblem(DataProblem::SOUNDS, problem);
        });
    for (auto& entry : *list) {
        if (entry.file) {
            std::string path = app_.dataDir() + "/sounds/" + entry.source;
            // A huge file is refused unread rather than read whole.
            auto bytes = readFile(path, MAX_SOUND_BYTES + 1);
            // One byte more than allowed was asked for, so the size tells: a file of exactly
            // 16777216 bytes is taken, a larger one comes back as 16777217 and is refused.
            if (!bytes || bytes->size() > MAX_SOUND_BYTES) {
                std::string why =
                    path + (bytes ? " is larger than " + std::to_string(MAX_SOUND_BYTES) + " bytes"
                                  : " cannot be read");
                Log::warning("[Main::loadSounds]", why);
                broken.push_back(why);
                continue;
            }
            // Noted before decoding starts, so that the failure handler finds the path however
            // early it is called.
            soundFiles_[entry.name] = path;
            // Decoded beside the frame loop: start-up goes on while the effects decode.
            SoundLoader::loadBytes(entry.name, std::move(*bytes));
        } else if (auto data = builtInSound(entry.source)) {
            sounds.addSound(entry.name, data);
        }
    }
    // All unreadable files go into one notice: showNotice replaces the notice before it, so one
    // call for each file would leave only the last to be seen.
    if (!broken.empty()) {
        std::string why;
        for (auto& b : broken) {
            why += (why.empty() ? "" : "; ") + b;
        }
        showDataProblem(DataProblem::SOUNDS, why);
    }
}

void Startup::onView3DComplete() {
    // Acts only while the view is the awaited step. A completion that arrives after a problem, or
    // a second one once the step is "login", changes nothing.
    if (step_ != "view3d" || dataProblem_) {
        return;
    }
    app_.showLoadingText("");
    TrackerAPI::trackPageview("loader", "mainComplete");
    view3dConnection_.disconnect();
    KeyboardManager::init(app_.stagePtr());
    setStep("login");
    Navigation::go("login");
}

// Changing step drops the old watch, so each watched step gets the full STEP_TIMEOUT_MS. Steps
// such as "failed", "retry" and "login" wait for the player or a timer and have no watch.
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
    // Zero stands for no timer, so a second call does nothing.
    if (stepTimer_) {
        Updater::timer().clearEvent(stepTimer_);
        stepTimer_ = 0;
    }
}

void Startup::onStepStuck() {
    // This timer has just fired: its number is forgotten, so stopStepWatch will not try to clear
    // it.
    stepTimer_ = 0;
    Log::warning("[Main::onStepStuck]", step_);
    // The step may be the texts themselves: the question keeps built-in texts.
    bool fr = frenchRuntime();
    std::string message = fr ? "Le chargement ne progresse plus. Voulez-vous réessayer ?"
                             : "Loading does not move on. Do you want to try again?";
    std::string title = fr ? "Chargement bloqué" : "Loading is stuck";
    std::string retry = fr ? "Réessayer" : "Retry";
    std::string exit = fr ? "Quitter" : "Exit";
    auto popup = PopupYesNo::create(message, title, retry, exit);
    if (popup->damage().empty()) {
        PopupManager::show(popup, "popup_startup_stuck", [this](const PopupResult& result) {
            // Only an explicit yes starts again; any other result leaves the application.
            if (result.get(0).toString() == PopupYesNo::YES) {
                restart();
            } else {
                app_.exitApplication(false);
            }
        });
    } else {
        Log::error("[Main::onStepStuck] popup", popup->damage());
        showNotice(
            title, message,
            {{retry, [this] { restart(); }}, {exit, [this] { app_.exitApplication(false); }}});
    }
}

// ---- damaged data

void Startup::checkTexts() {
    // After a failed start-up a notice is already up, and the problems of the texts would only
    // replace it.
    if (step_ == "failed" || Texts::problems().empty()) {
        return;
    }
    std::string why;
    for (auto& p : Texts::problems()) {
        why += (why.empty() ? "" : "; ") + p;
    }
    showDataProblem(DataProblem::STARTUP, why);
}

// Only STARTUP stops the chain and offers to retry or quit. SOUNDS and VIEW show one button with
// no action, and the game goes on; while a start-up problem stands they are only logged.
void Startup::showDataProblem(DataProblem kind, const std::string& why) {
    bool fr = frenchRuntime();
    // The start-up's own notice stays up: what it offers covers the rest.
    if (kind != DataProblem::STARTUP && dataProblem_) {
        Log::error("[Main::showDataProblem]", why);
        return;
    }
    if (kind == DataProblem::SOUNDS) {
        Log::error("[Main::showDataProblem] sounds", why);
        showNotice(fr ? "Sons endommagés" : "Damaged sounds",
                   fr ? "Certains sons du jeu sont absents ou endommagés : ils ne seront pas joués."
                      : "Some of the game's sounds are missing or damaged: they will not play.",
                   {{fr ? "Continuer" : "Continue", nullptr}});
        return;
    }
    if (kind == DataProblem::VIEW) {
        Log::error("[Main::showDataProblem] view", why);
        showNotice(fr ? "Écran indisponible" : "Screen unavailable",
                   fr ? "Cet écran ne peut pas s'afficher : certains de ses fichiers sont absents "
                        "ou endommagés."
                      : "This screen cannot be shown: some of its files are missing or damaged.",
                   {{fr ? "Fermer" : "Close", nullptr}});
        return;
    }
    Log::error("[Main::showDataProblem] start-up stopped", why);
    // Set before the timers are cleared and the notice is shown: steps that end late check this
    // flag, and clearing the events removes a pending configuration retry.
    dataProblem_ = true;
    setStep("failed");
    Updater::timer().clearEvents(this);
    showNotice(fr ? "Fichiers du jeu endommagés" : "Damaged game files",
               fr ? "Certains fichiers du jeu sont absents ou endommagés. Réessayez, ou "
                    "réinstallez le jeu si le problème revient."
                  : "Some of the game's files are missing or damaged. Try again, or reinstall "
                    "the game if this happens again.",
               {{fr ? "Réessayer" : "Retry",
                 [this] {
                     // The files may have been mended meanwhile: the symbols are read again.
                     auto& symbols = rt::SymbolLibrary::shared();
                     symbols.clear();
                     for (auto& problem : symbols.loadDirectory(app_.dataDir() + "/symbols")) {
                         Log::warning("[Main::showDataProblem] symbols", problem);
                     }
                     restart();
                 }},
                {fr ? "Quitter" : "Exit", [this] { app_.exitApplication(false); }}});
}

void Startup::showNotice(const std::string& title, const std::string& message,
                         std::vector<std::pair<std::string, std::function<void()>>> buttons) {
    // Without an interface layer there is nowhere to draw, and the problem is told only by the
    // caller's log line.
    const auto& layer = app_.interfaceLayer();
    if (!layer) {
        return;
    }
    // One notice at a time: the older one leaves the screen first. Only a weak reference is kept
    // here, so the display tree decides how long a notice lives.
    if (auto old = notice_.lock(); old && old->parent()) {
        old->parent()->removeChild(old.get());
    }
    std::vector<FallbackNotice::Button> list;
    for (auto& [label, action] : buttons) {
        list.push_back({label, std::move(action)});
    }
    auto notice = FallbackNotice::create(title, message, std::move(list));
    notice_ = notice;
    layer->addChild(notice);
}

std::shared_ptr<FallbackNotice> Startup::notice() const {
    // A notice that has been taken off its parent counts as closed, even if something else still
    // holds it.
    auto notice = notice_.lock();
    return notice && notice->parent() ? notice : nullptr;
}

// ---- language switch

bool Startup::switchLang(const std::string& lang, std::function<void()> onCompleteCallback) {
    std::string current = Texts::lang();
    // Two letters name the language: "fr-CA" asks for "fr". An empty argument toggles instead,
    // from "en" to "fr" and from anything else to "en".
    std::string requested = lang.substr(0, 2);
    LocalStorage::setUserOption("autoGeoLang", true);
    if (lang.empty()) {
        requested = current == "en" ? "fr" : "en";
    }
    // Asking for the current language still tells the server, but the reply then ends the wait
    // without loading anything.
    bool reload = requested != current;
    // No switch during a live game: the player gets a message whose key holds the language, such
    // as CANT_SWITCH_TO_FR_DURING_GAME. The callback still runs, and false tells the caller that
    // no request was sent.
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
            std::string newLang(reply["lang"].asString());
            // The configuration comes into a table of its own and replaces the current one
            // only once it has loaded, so a failed switch keeps the client configured.
            fetchConfig(
                [this, onCompleteCallback, newLang](const rt::Value& table) {
                    // The old table is emptied first, so that settings missing from the new one do
                    // not linger. The site address is then taken again, as the new table may name
                    // another.
                    Config::reset();
                    Config::setValues(table);
                    if (auto site = Config::getStr("SITE_URL")) {
                        CallManager::setBaseUrl(*site);
                    }
                    // Registered before the load, as at start-up, so that its end is not missed.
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
    // True means the request was sent, not that the language has changed: the replies arrive
    // later.
    return true;
}

void Startup::onSwitchTextsLoaded() {
    // Stores what Texts really uses, which is English when the requested language was refused.
    LocalStorage::setGlobalOption("lang", Texts::lang());
    Tools::applyAllTexts();
    initRemoting();
    // With a player, the wait lasts until the infos are back in the new language; without one it
    // ends at once.
    if (auto& me = Player::me()) {
        // The news and events come again, in the new language.
        me->events.reset();
        me->getInfos([](const auto&) { Interface::stopWait(); });
    } else {
        Interface::stopWait();
    }
}

}  // namespace velto
