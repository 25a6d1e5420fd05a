/*
 * Watches the application thread over two message channels and uploads a report when that thread
 * stays silent. start parses the JSON texts and arms a repeating check; from then on the owner has
 * to keep calling step, which handles waiting messages and then runs due timers. Each check asks
 * ARE_YOU_ALIVE and arms an answer timeout, which ALIVE cancels and whose expiry leads to the
 * report. The report flag drops when a report is begun and rises on ALIVE, so one silence gives at
 * most one report.
 */
#include "VeltoWorker.h"

#include <chrono>
#include <cstdio>

#include "ErrorReport.h"
#include "platform/device/DeviceFacts.h"
#include "utils/Log.h"

namespace velto {

namespace {
double systemNow() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

// setup_ is declared before timers_ and so is initialised first: the clock is read from the
// member, since the parameter has been moved from by then. Without a clock in the setup the timers
// run on system time.
VeltoWorker::VeltoWorker(VeltoWorkerSetup setup)
    : setup_(std::move(setup)), timers_(setup_.now ? setup_.now : [] { return systemNow(); }) {}

std::string VeltoWorker::timeText() const {
    return Log::timeText(setup_.wallNow ? setup_.wallNow() : systemNow());
}

void VeltoWorker::trace(const std::string& line) const {
    std::string full = "[WORKER] [" + timeText() + "] " + line;
    if (setup_.trace) {
        setup_.trace(full);
    } else {
        std::fprintf(stderr, "%s\n", full.c_str());
    }
}

void VeltoWorker::start() {
    trace("[VeltoWorker] hello");
    // Empty text, malformed JSON and JSON that is not an object, such as [1], become an empty
    // object, so later key lookups work on a table.
    auto parse = [](const std::string& text) {
        if (text.empty()) {
            return rt::Value::object();
        }
        auto v = rt::Value::parseJson(text);
        return v && v->isObject() ? *v : rt::Value::object();
    };
    config_ = parse(setup_.config);
    globals_ = parse(setup_.global);
    startChecking();
}

double VeltoWorker::step() {
    // Messages go first so that an ALIVE already waiting cancels an overdue answer timeout before
    // the timers would run it.
    onMainToBack();
    timers_.run();
    auto due = timers_.nextDue();
    if (!due) {
        return -1;
    }
    double wait = *due - timers_.now();
    // An overdue timer gives 0, since a negative wait could be mistaken for the -1 that means no
    // timer is set, as after DEACTIVATE.
    return wait > 0 ? wait : 0;
}

void VeltoWorker::onMainToBack() {
    if (!setup_.mtb) {
        return;
    }
    while (auto msg = setup_.mtb->receive()) {
        if (*msg == "ALIVE") {
            trace("[VeltoWorker::onMainToBack] MAIN IS ALIVE, " +
                  std::to_string(setup_.logs ? setup_.logs->size() : 0));
            timers_.clear(answerTimer_);
            answerTimer_ = 0;
            reportAllowed_ = true;
        } else if (*msg == "VALUE") {
            // Key and value follow; the sender writes all three at once.
            auto key = setup_.mtb->receive();
            auto value = setup_.mtb->receive();
            // Without a key nothing is stored. A value that does not parse as JSON is kept as
            // plain text: 3 becomes a number, while fr stays a string.
            if (key) {
                rt::Value v;
                if (value) {
                    auto parsed = rt::Value::parseJson(*value);
                    v = parsed ? *parsed : rt::Value(*value);
                }
                globals_.set(*key, v);
            }
        } else if (*msg == "ACTIVATE") {
            active_ = true;
            // Clearing first keeps a repeated ACTIVATE from leaving a second interval running
            // whose id is lost.
            clearTimers();
            startChecking();
        } else if (*msg == "DEACTIVATE") {
            active_ = false;
            clearTimers();
        }
    }
}

void VeltoWorker::startChecking() {
    checkInterval_ = timers_.setInterval(CHECK_INTERVAL_MS, [this] { checkMainStatus(); });
}

void VeltoWorker::clearTimers() {
    timers_.clear(checkInterval_);
    timers_.clear(answerTimer_);
    checkInterval_ = 0;
    answerTimer_ = 0;
}

void VeltoWorker::checkMainStatus() {
    trace("[VeltoWorker::checkMainStatus]");
    timers_.clear(answerTimer_);
    // The 25 s timeout is shorter than the 30 s interval, so it expires before the next check
    // clears it; one longer than the interval would be cancelled by each check and never report.
    answerTimer_ = timers_.setTimeout(ANSWER_TIMEOUT_MS, [this] {
        answerTimer_ = 0;
        checkMainTimeout();
    });
    if (setup_.btm) {
        setup_.btm->send("ARE_YOU_ALIVE");
    }
}

void VeltoWorker::checkMainTimeout() {
    trace("[VeltoWorker::checkMainTimeout]");
    sendFlashLogs();
}

ErrorReportInfo VeltoWorker::buildInfo() const {
    auto g = [this](const char* key) { return globals_.has(key) ? globals_[key] : rt::Value(); };
    auto flag = [&](const char* key) { return ErrorReportInfo::yesNo(g(key).toBoolean()); };
    ErrorReportInfo info;
    info.set(0, "ANR");
    info.set(1, g("nbErrors").isNullish() ? rt::Value(0) : g("nbErrors"));
    info.set(2, g("VERSION"));
    info.set(3, g("playerVersion"));
    info.set(4, rt::DeviceFacts::current().operatingSystem());
    info.set(5, flag("isMobile"));
    info.set(6, g("appProvider"));
    info.set(7, g("deviceVersion"));
    info.set(8, g("screenWidth"));
    info.set(9, g("screenHeight"));
    info.set(10, g("screenDPI"));
    info.set(11, flag("mobileData"));
    info.set(12, flag("wifi"));
    // A non-empty gameState decides all three game fields: with an empty one, a gameRound of 3
    // still in the table is reported as 0.
    bool inGame = !g("gameState").isNullish() && !g("gameState").toString().empty();
    info.set(13, inGame ? g("gameState") : rt::Value(""));
    info.set(14, inGame ? g("gameRound") : rt::Value(0));
    info.set(15, inGame ? g("questOrder") : rt::Value(0));
    info.set(16, "N");
    return info;
}

std::string VeltoWorker::reportSummary() const {
    return buildInfo().summary();
}

void VeltoWorker::sendFlashLogs() {
    if (!reportAllowed_ || !active_) {
        return;
    }
    // Dropped before the work starts, so a failed archive or a missing transport also uses up the
    // allowance until the next ALIVE.
    reportAllowed_ = false;
    ErrorReportInfo info = buildInfo();
    // The whole buffer of a long run can be larger than a server takes: its last lines go.
    std::string text =
        ErrorReport::tail(setup_.logs ? Log::bufferToString(*setup_.logs) : std::string());
    text += "[" + timeText() + "] [VeltoWorker::sendFlashLogs] APPLICATION NOT RESPONDING\n";
    text = ErrorReport::redact(std::move(text), setup_.secrets);
    auto zip = ErrorReport::archive(info, text);
    if (!zip) {
        trace("[VeltoWorker::sendFlashLogs] archive failed");
        return;
    }
    std::string site = config_.has("SITE_URL") ? config_["SITE_URL"].toString() : "";
    if (!site.empty() && site.back() == '/') {
        site.pop_back();
    }
    rt::Value uid = globals_.has("userId") ? globals_["userId"] : rt::Value();
    std::string userId = uid.isNullish() ? "0" : uid.toString();
    rt::HttpRequest req;
    req.method = rt::HttpRequest::Method::POST;
    req.url = site + "/" + ErrorReport::path(info, userId);
    req.body.assign(zip->begin(), zip->end());
    // Without a type of its own the archive would go as form data, which a server may refuse
    // past a few kilobytes: it goes as the bytes it is, as the application's own reports do.
    req.contentType = "application/octet-stream";
    // The completion callback traces through this object, which therefore has to exist until the
    // reply comes.
    if (!setup_.transport) {
        trace("[VeltoWorker::sendFlashLogs] no transport");
        return;
    }
    // Only traced: a failed report is not sent again.
    setup_.transport->send(std::move(req), [this](const rt::HttpResponse& r) {
        if (r.ok()) {
            trace("[VeltoWorker::onComplete] " + std::to_string(r.status));
        } else if (r.securityError) {
            trace("[VeltoWorker::onSecurityError] " + r.error);
        } else {
            trace("[VeltoWorker::onIOError] " + r.error);
        }
    });
}

}  // namespace velto
