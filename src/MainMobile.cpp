/*
 * Connects the application to a mobile device: activation, invokes, long presses and swipes, the
 * network retry dialog and a watchdog thread. Listeners are attached once on stage; the services
 * and the worker start when the configuration has loaded, while a failed load leads to a dialog
 * and a repeating network check. The application and the worker talk over two channels, btm_
 * towards the application and mtb_ towards the worker. Timer events carry this object as their
 * owner, so the destructor can clear them together.
 */
#include "MainMobile.h"

#include "VeltoWorker.h"

#include "classes/ads/AdsAPI.h"
#include "classes/apprate/RateAPI.h"
#include "classes/popup/PopupManager.h"
#include "classes/push/PushAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/net/CurlTransport.h"
#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "platform/worker/MessageChannel.h"
#include "platform/worker/WorkerThread.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

MainMobile::MainMobile(MainSettings settings, rt::SimulatedDevice& device)
    : Main(std::move(settings)), device_(device) {
    MOBILE_VERSION() = VERSION;
    device_.setKeepAwake(true);
}

namespace {
bool& workerThreadEnabled() {
    static bool enabled = true;
    return enabled;
}
}  // namespace

// Read once, when startWorker runs, so a later call neither stops nor starts a thread. When
// disabled, the channels and the answering listener are still set up and just the thread is left
// out.
void MainMobile::setWorkerThreadEnabled(bool enabled) {
    workerThreadEnabled() = enabled;
}

// Pending timer callbacks capture this object, and the thread's wake-up uses a raw pointer to
// workerThread_, so both are shut down here while the members still exist.
MainMobile::~MainMobile() {
    Updater::timer().clearEvents(this);
    if (workerThread_) {
        workerThread_->stop();
    }
}

void MainMobile::onAddedToStage() {
    Main::onAddedToStage();
    connections_.emplace_back(device_.activated().add([this] { onActivate(); }));
    connections_.emplace_back(device_.deactivated().add([this] { onDeactivate(); }));
    connections_.emplace_back(device_.invoked().add(
        [this](const rt::SimulatedDevice::Invoke& e) { onInvoke(e.arguments, e.reason); }));
    connections_.emplace_back(
        stage().addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) {
            // A new press replaces a pending one, so at most one long-press timer runs. The handle
            // returns to 0 once the timer fires or the press ends, which keeps a used handle from
            // being cleared later.
            Updater::timer().clearEvent(longPress_);
            longPress_ = Updater::timer().addEventFromNow(
                LONG_PRESS_MS,
                [this] {
                    longPress_ = 0;
                    Log::info("[MainMobile::_sendManualFlashLogs]");
                    sendManualFlashLogs();
                },
                this);
        }));
    connections_.emplace_back(
        stage().addEventListener(rt::MouseEvent::MOUSE_UP, [this](rt::Event&) {
            Updater::timer().clearEvent(longPress_);
            longPress_ = 0;
        }));
}

void MainMobile::onConfigFilesLoadingComplete() {
    Main::onConfigFilesLoadingComplete();
    // Maintenance or not, the device services come up.
    Device::checkNetwork();
    installServices();
    startWorker();
}

// The existence of btm_ marks this as done, so a repeated start-up keeps the first channels and
// adds no second listener. That holds even when the thread was disabled or failed to start.
void MainMobile::startWorker() {
    if (btm_) {
        return;
    }
    btm_ = std::make_shared<rt::MessageChannel>();
    mtb_ = std::make_shared<rt::MessageChannel>();
    rt::Value global = rt::Value::object();
    global.set("VERSION", VERSION);
    global.set("playerVersion", Device::getPlayerVersion());
    global.set("isMobile", isMobile());
    global.set("appProvider", appProvider_);
    global.set("deviceVersion", Device::version);
    global.set("screenWidth", Device::screenWidth);
    global.set("screenHeight", Device::screenHeight);
    global.set("screenDPI", Device::screenDPI);
    double uid = LocalStorage::currentUserId();
    if (uid != 0) {
        global.set("userId", uid);
    }
    // Configuration and globals cross to the thread as JSON text taken at this moment, so no
    // rt::Value is shared between threads. Later changes have to go through setGlobalValue.
    rt::Value config = rt::Value::object();
    for (const auto& [key, value] : Config::values()) {
        config.set(key, value);
    }
    VeltoWorkerSetup setup;
    setup.btm = btm_;
    setup.mtb = mtb_;
    setup.logs = Log::buffer();
    setup.config = config.toJson();
    setup.global = global.toJson();
    setup.secrets = reportSecrets();
    setup.now = [] { return rt::WorkerThread::steadyNow(); };
    // The application thread answers between frames, so a blocked frame leaves it unanswered.
    connections_.emplace_back(Updater::addListener([this] { answerWorker(); }, this));
    if (!workerThreadEnabled()) {
        return;
    }
    workerThread_ = std::make_unique<rt::WorkerThread>();
    auto worker = std::make_shared<VeltoWorker>(std::move(setup));
    // An empty slot shared by both callbacks below: the first fills it on the worker's thread, the
    // second pumps it there.
    auto transport = std::make_shared<std::unique_ptr<rt::CurlTransport>>();
    Log::info("[MainMobile::startWorker] starting worker...");
    rt::WorkerThread* thread = workerThread_.get();
    mtb_->setWakeUp([thread] { thread->wakeUp(); });
    bool started = workerThread_->start(
        [worker, transport] {
            // The watchdog's own HTTP client, made and pumped on its thread.
            *transport = std::make_unique<rt::CurlTransport>();
            worker->setTransport(transport->get());
            worker->start();
        },
        [worker, transport] {
            double wait = worker->step();
            if (*transport) {
                (*transport)->pump(0);
                // Unfinished requests need frequent pumping, so they override the worker's own
                // wait: if step returns 1000 while one request is pending, the thread is given 10
                // instead.
                if ((*transport)->pending() > 0) {
                    return 10.0;
                }
            }
            return wait;
        });
    Log::info("[MainMobile::startWorker] worker state", started ? "running" : "terminated");
    if (!started) {
        // The wake-up holds a raw pointer to the thread, so it must be removed before the thread
        // object is destroyed; a later send on mtb_ would otherwise use a dangling pointer.
        mtb_->setWakeUp({});
        workerThread_.reset();
    }
}

// Empties the channel on each call and drops messages other than the question. Three questions
// queued during a slow frame get three replies.
void MainMobile::answerWorker() {
    while (btm_) {
        auto msg = btm_->receive();
        if (!msg) {
            break;
        }
        if (*msg == "ARE_YOU_ALIVE") {
            mtb_->send("ALIVE");
        }
    }
}

// Loading can complete more than once in a run, after a restart for example; the flag keeps the
// services from being set up twice.
void MainMobile::installServices() {
    if (servicesInstalled_) {
        return;
    }
    servicesInstalled_ = true;
    // The facades start over the back ends the launcher installed.
    RateAPI::setup();
    AdsAPI::setup();
    TrackerAPI::setup();
    PushAPI::setup();
}

// The stuck watch stops because the dialog now waits on the player. Meanwhile the network is
// polled, and either a player's answer or a restored connection ends the wait; the old poll is
// cleared first so that repeated failures leave one running.
void MainMobile::onConfigFilesLoadingError(const std::string& message) {
    startup().setNbRetry(2);
    Main::onConfigFilesLoadingError(message);
    stopStepWatch();
    // Before the text tables: built-in texts.
    bool fr = frenchRuntime();
    PopupManager::add(PopupYesNo::create(
                          fr ? "Une connexion internet est nécessaire pour vous connecter à Veltora"
                             : "You need a network connection to play Veltora",
                          fr ? "Oups, il y a un problème" : "Oops", fr ? "Réessayer" : "Retry",
                          fr ? "Quitter" : "Exit"),
                      "no_connexion", [this](const PopupResult& result) {
                          Updater::timer().clearEvent(networkCheck_);
                          networkCheck_ = 0;
                          if (result.get(0).toString() == PopupYesNo::YES) {
                              loadContent();
                          } else {
                              exitApplication(false);
                          }
                      });
    Updater::timer().clearEvent(networkCheck_);
    networkCheck_ = Updater::timer().addEventFromNow(
        NETWORK_CHECK_MS, [this] { checkNetwork(); }, this);
}

void MainMobile::checkNetwork() {
    networkCheck_ = 0;
    Device::checkNetwork();
    // Closing with YES gives the dialog the same answer as the retry button, which loads the
    // content again. The poll is not rearmed on this path.
    if (Device::isWifiActive || Device::isMobileDataActive) {
        // Only the dialog on screen closes; one still queued waits for the player.
        PopupManager::close("no_connexion", {PopupYesNo::YES});
        return;
    }
    networkCheck_ = Updater::timer().addEventFromNow(
        NETWORK_CHECK_MS, [this] { checkNetwork(); }, this);
}

// Three vertical swipes of -1 in a row, each within SWIPE_SERIES_MS of the one before, send a
// manual report. The series must be exactly three long: -1, -1, -1 fires and a fourth does not
// fire again, while 1, -1, -1, -1 never fires until a pause clears the list. Horizontal swipes
// neither count nor break the series.
void MainMobile::swipeHandler(double offsetX, double offsetY) {
    Main::swipeHandler(offsetX, offsetY);
    if (offsetY == 0) {
        return;
    }
    double now = Updater::totalTime();
    if (swipes_.empty() || now - lastSwipe_ > SWIPE_SERIES_MS) {
        swipes_.clear();
    }
    swipes_.push_back(offsetY);
    lastSwipe_ = now;
    std::string series;
    for (double s : swipes_) {
        series += (series.empty() ? "" : ",") + rt::Value::numberToString(s);
    }
    Log::info("[MainMobile::swipeHandler]", series);
    if (swipes_.size() == 3 && swipes_[0] == -1 && swipes_[1] == -1 && swipes_[2] == -1) {
        sendManualFlashLogs();
    }
}

void MainMobile::onInvoke(const std::vector<std::string>& arguments, const std::string& reason) {
    rt::Value args = rt::Value::array();
    for (auto& a : arguments) {
        args.push(a);
    }
    Log::info("[MainMobile::onInvoke]", args.toJson(), reason);
    // Written through the statics' accessors: the last invoke is global to the run.
    setLastInvoke(rt::Clock::current().now(), arguments.empty() ? rt::Value() : args);
    invoked().dispatch();
}

void MainMobile::openURL(const std::string& url, const rt::Value& params, bool) {
    std::string full = constructUrl(url, params);
    // The session key must never reach the log.
    rt::Value shown = params.isObject() ? params.clone() : rt::Value::object();
    if (shown.has("authKey")) {
        shown.set("authKey", "***");
    }
    Log::info("[MainMobile::openURL]", constructUrl(url, shown));
    // The simulated device has no in-app web view: every page opens in the browser.
    rt::SimulatedDevice::openExternal(full);
}

// Values set before startWorker has made the channel are dropped. The three parts go in one
// sendAll call, and undefined travels as "null" because it has no JSON form.
void MainMobile::setGlobalValue(const std::string& key, const rt::Value& value) {
    if (!mtb_) {
        return;
    }
    // The value as JSON, so that numbers and flags keep their type on the other side.
    mtb_->sendAll({"VALUE", key, value.isUndefined() ? "null" : value.toJson()});
}

void MainMobile::onDeactivate() {
    Log::info("[MainMobile::onDeactivate]");
    if (mtb_) {
        mtb_->send("DEACTIVATE");
    }
    onApplicationStatus().dispatch("desactivate");
    Updater::pauseApplication();
    rt::Tweener::engine().pauseAll();
    TrackerAPI::flushEvents();
    LocalStorage::flush();
    // The player's own mute option decides both ways: when it is set, neither leaving nor
    // returning touches the sound, so a muted game stays muted after onActivate.
    if (!LocalStorage::getGlobalOption("mute", false).toBoolean()) {
        rt::SoundManager::shared().setMuted(true);
    }
    device_.setKeepAwake(false);
}

void MainMobile::onActivate() {
    Log::info("[MainMobile::onActivate]");
    if (mtb_) {
        mtb_->send("ACTIVATE");
    }
    onApplicationStatus().dispatch("activate");
    Updater::resumeApplication();
    rt::Tweener::engine().resumeAll();
    if (!LocalStorage::getGlobalOption("mute", false).toBoolean()) {
        rt::SoundManager::shared().setMuted(false);
    }
    device_.setKeepAwake(true);
}

}  // namespace velto
