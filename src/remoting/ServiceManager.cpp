/*
 * Queues remoting calls, runs them under a concurrency limit and announces their outcomes. `call`
 * puts a call in `waitingCalls`; `checkQueue` moves it to `currentCalls` and executes it; its
 * event reaches `onCallEvent`, which dispatches the matching signal, frees the slot and checks the
 * queue again. One shared state also tracks a re-login, so that calls failing with the same
 * expired key cause a single renewal. `init` comes first, since it sets the defaults copied into
 * each new call's options.
 */
#include "remoting/ServiceManager.h"

#include <algorithm>
#include <random>

#include "platform/core/Diagnostics.h"
#include "platform/core/StaticResets.h"
#include "platform/net/Url.h"
#include "remoting/CallManager.h"
#include "remoting/ISessionRenewal.h"
#include "utils/IReports.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "ServiceManager", [] { ServiceManager::reset(); });
}  // namespace

namespace {

std::string joinValues(const rt::Array& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += values[i].toString();
    }
    return out;
}

// `key` keeps its old value after a renewal ends, so it means something only while `pending` is
// true. A `windowId` of 0 means no timer is armed.
struct Renewal {
    bool pending = false;
    std::string key;
    std::uint32_t windowId = 0;
};

// The two containers own the calls. A limit of 0 admits calls without bound, and an empty `random`
// selects the built-in generator.
struct State {
    std::unique_ptr<RemotingConnection> connection;
    std::string gateway;
    double defaultTimeout = 0;
    double defaultMaxRetry = 0;
    double maxConcurrentCalls = 0;
    std::vector<std::shared_ptr<PendingCall>> currentCalls;
    std::deque<std::shared_ptr<PendingCall>> waitingCalls;
    Renewal renewal;
    std::function<double()> random;
};

State& state() {
    // Built on first use, so it does not depend on the order of static initialisation.
    static State s;
    return s;
}

// A re-login that brings no key frees the way for the next one after the retry delay, and the
// calls waiting for its key go with what is stored.
void armRenewalWindow() {
    auto& r = state().renewal;
    // The previous timer would cut a newer renewal short: armed at 0 and again at 3000, it would
    // end the second at 4000 instead of 7000.
    Updater::timer().clearEvent(r.windowId);
    r.windowId = Updater::timer().addEventFromNow(4000, [] {
        // This timer has just fired, so its id is forgotten before `sessionRenewed` clears the
        // armed one.
        state().renewal.windowId = 0;
        ServiceManager::sessionRenewed();
    });
}

struct Signals {
    rt::Signal<const std::shared_ptr<PendingCall>&> onExecute;
    rt::Signal<const RemoteEvent&> onResult;
    rt::Signal<const RemoteEvent&> onError;
    rt::Signal<const RemoteEvent&> onTimeout;
    rt::Signal<> onSessionRenewed;
};

Signals& signals() {
    static Signals s;
    return s;
}

// The tag of an error report: the method without its service prefix, "_" made "-".
std::string reportTag(const RemoteEvent& event) {
    // "QBELL_SVC.get_info" gives "AMF-get-info-timeout" on a time-out and "AMF-get-info-bad_key"
    // for the code "bad_key": underscores in the code stay.
    std::string method = event.call()->serviceName;
    const std::string prefix = "QBELL_SVC.";
    if (auto pos = method.find(prefix); pos != std::string::npos) {
        method.erase(pos, prefix.size());
    }
    std::replace(method.begin(), method.end(), '_', '-');
    if (event.type() == RemoteEvent::TIMEOUT) {
        return "AMF-" + method + "-timeout";
    }
    std::string code = event.error() ? event.error()->reportCode() : "error";
    return "AMF-" + method + "-" + code;
}

// Only its address matters: it identifies the manager's own listener on a call, so that it can be
// removed without touching others.
const int LISTENER_TAG = 0;

}  // namespace

ServiceManager::Output ServiceManager::debugOutput_ = [](const rt::Array& values) {
    rt::Diagnostics::info(joinValues(values));
};
ServiceManager::Output ServiceManager::errorOutput_ = [](const rt::Array& values) {
    rt::Diagnostics::error(joinValues(values));
};

void ServiceManager::init(const std::string& gateway, double timeout, double maxRetry,
                          double maxConcurrent) {
    auto& st = state();
    st.gateway = gateway;
    st.defaultTimeout = timeout;
    st.defaultMaxRetry = maxRetry;
    st.maxConcurrentCalls = maxConcurrent;
    traceDebug("[ServiceManager::init]",
               "maxConcurrentCalls=" + rt::Value(maxConcurrent).toString(),
               "defaultMaxRetry=" + rt::Value(maxRetry).toString(),
               "defaultTimeout=" + rt::Value(timeout).toString());
    connect();
}

void ServiceManager::connect() {
    auto& st = state();
    traceDebug("[ServiceManager::connect] (" + st.gateway + ")");
    // An existing connection is reused, so its headers and the requests in flight survive a change
    // of gateway.
    if (!st.connection) {
        st.connection = std::make_unique<RemotingConnection>();
    }
    st.connection->connect(st.gateway);
}

void ServiceManager::setRemoteCredentials(const rt::Value& values) {
    auto& st = state();
    // Without a connection the values are dropped, not kept for later, so `connect` has to run
    // first.
    if (!st.connection || !values.isObject()) {
        return;
    }
    for (const auto& [key, value] : values.asObject()) {
        st.connection->addHeader(key, false, value);
    }
}

void ServiceManager::call(const std::string& serviceName, rt::Array parameters,
                          PendingCall::Callback onResult, PendingCall::Callback onError,
                          rt::Value options) {
    auto& st = state();
    if (!options.isObject()) {
        options = rt::Value::object();
    }
    // An explicit null counts as missing, while a given 0 is kept.
    if (options["timeout"].isNullish()) {
        options.set("timeout", st.defaultTimeout);
    }
    if (options["maxRetry"].isNullish()) {
        options.set("maxRetry", st.defaultMaxRetry);
    }
    auto pending = PendingCall::create(serviceName, std::move(parameters), std::move(onResult),
                                       std::move(onError), options);
    st.waitingCalls.push_back(std::move(pending));
    checkQueue();
}

void ServiceManager::sessionRenewed() {
    auto& r = state().renewal;
    // The state is cleared before the dispatch: a listener that retries sees no renewal pending,
    // and one that starts a new renewal does not have it wiped afterwards.
    r.pending = false;
    Updater::timer().clearEvent(r.windowId);
    r.windowId = 0;
    signals().onSessionRenewed.dispatch();
}

bool ServiceManager::renewalPending() {
    return state().renewal.pending;
}

const std::string& ServiceManager::renewalKey() {
    return state().renewal.key;
}

void ServiceManager::renewalStarted() {
    auto& st = state();
    rt::Value stored = LocalStorage::getGlobalOption("authKey");
    std::string current = stored.isNullish() ? std::string() : stored.toString();
    // With no stored key there is nothing to replace, so no call is made to wait.
    if (current.empty()) {
        return;
    }
    st.renewal.pending = true;
    st.renewal.key = current;
    armRenewalWindow();
}

rt::Signal<>& ServiceManager::onSessionRenewed() {
    return signals().onSessionRenewed;
}

// Say two calls fail with key A. The first starts the renewal; the second finds A pending and
// returns. A third that fails with A once B is stored stops at the first check.
void ServiceManager::sessionExpired(const std::string& attemptKey) {
    auto& st = state();
    rt::Value stored = LocalStorage::getGlobalOption("authKey");
    std::string current = stored.isNullish() ? std::string() : stored.toString();
    // The attempt carried a key that has been replaced since: the retry will carry the new one.
    if (current != attemptKey) {
        return;
    }
    // Every call that meets the same expired key waits on one re-login; a second one would
    // replace the key the first has just brought.
    if (st.renewal.pending && st.renewal.key == attemptKey) {
        return;
    }
    // Marked pending before `renew` runs, so a renewal that ends inside that call is not marked
    // pending after its end.
    st.renewal.pending = true;
    st.renewal.key = attemptKey;
    armRenewalWindow();
    SessionRenewal::get().renew();
}

double ServiceManager::drawRandom() {
    auto& st = state();
    if (st.random) {
        return st.random();
    }
    // Seeded once and shared by later draws; an installed function takes precedence.
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

void ServiceManager::reportFailure(const std::string& tag) {
    Reports::get().send(tag);
}

void ServiceManager::checkQueue() {
    auto& st = state();
    if (st.waitingCalls.empty()) {
        return;
    }
    // A limit of 2 stops at two running calls; a fractional 2.5 lets a third in, since 2 is still
    // below it.
    if (st.maxConcurrentCalls > 0 &&
        static_cast<double>(st.currentCalls.size()) >= st.maxConcurrentCalls) {
        return;
    }
    // Admits at most one call per check; `call` and `onCallEvent` each check once, for one call
    // added or one slot freed. The call is listed and listened to before it executes, so an
    // outcome arriving during `execute` is handled in full.
    std::shared_ptr<PendingCall> next = st.waitingCalls.front();
    st.waitingCalls.pop_front();
    st.currentCalls.push_back(next);
    next->remoteEvent().add([](const RemoteEvent& e) { onCallEvent(e); }, &LISTENER_TAG);
    next->execute();
    signals().onExecute.dispatch(next);
}

void ServiceManager::onCallEvent(const RemoteEvent& event) {
    auto& st = state();
    // This copy keeps the call alive after it leaves `currentCalls`.
    std::shared_ptr<PendingCall> call = event.call();
    if (event.type() != RemoteEvent::RESULT) {
        const rt::Value& noReport = call->options["noFlashError"];
        // The option suppresses only the report; the signals below still go out.
        if (!noReport.toBoolean()) {
            reportFailure(reportTag(event));
        }
    }
    if (event.type() == RemoteEvent::RESULT) {
        signals().onResult.dispatch(event);
    } else if (event.type() == RemoteEvent::TIMEOUT) {
        signals().onTimeout.dispatch(event);
    } else {
        signals().onError.dispatch(event);
    }
    call->remoteEvent().removeAll(&LISTENER_TAG);
    call->destroy();
    // A listener that called `reset` has already emptied the list, so the call may be absent. The
    // queue is checked last, when the slot is free.
    auto it = std::find(st.currentCalls.begin(), st.currentCalls.end(), call);
    if (it != st.currentCalls.end()) {
        st.currentCalls.erase(it);
    }
    checkQueue();
}

rt::Signal<const std::shared_ptr<PendingCall>&>& ServiceManager::onExecute() {
    return signals().onExecute;
}
rt::Signal<const RemoteEvent&>& ServiceManager::onResult() {
    return signals().onResult;
}
rt::Signal<const RemoteEvent&>& ServiceManager::onError() {
    return signals().onError;
}
rt::Signal<const RemoteEvent&>& ServiceManager::onTimeout() {
    return signals().onTimeout;
}

RemotingConnection* ServiceManager::connection() {
    return state().connection.get();
}
const std::string& ServiceManager::gateway() {
    return state().gateway;
}

bool ServiceManager::carriesSessionKey(const std::string& url) {
    const std::string origin = rt::Url::origin(url);
    // An empty origin is refused before the comparisons, because it would equal another empty one.
    return !origin.empty() &&
           (origin == rt::Url::origin(state().gateway) || origin == CallManager::serviceOrigin());
}
double ServiceManager::defaultTimeout() {
    return state().defaultTimeout;
}
double ServiceManager::defaultMaxRetry() {
    return state().defaultMaxRetry;
}
double ServiceManager::maxConcurrentCalls() {
    return state().maxConcurrentCalls;
}

const std::vector<std::shared_ptr<PendingCall>>& ServiceManager::currentCalls() {
    return state().currentCalls;
}

const std::deque<std::shared_ptr<PendingCall>>& ServiceManager::waitingCalls() {
    return state().waitingCalls;
}

void ServiceManager::setRandom(std::function<double()> random) {
    state().random = std::move(random);
}

void ServiceManager::reset() {
    auto& st = state();
    // Calls are destroyed before `sessionRenewed` dispatches, since that signal sends waiting
    // calls again.
    for (auto& c : st.currentCalls) {
        c->destroy();
    }
    for (auto& c : st.waitingCalls) {
        c->destroy();
    }
    // Has to precede the fresh state, which would lose the timer's id and leave the timer armed.
    // Replacing the state then destroys the connection, which cancels its requests.
    sessionRenewed();
    st = State{};
    signals().onExecute.removeAll();
    signals().onResult.removeAll();
    signals().onError.removeAll();
    signals().onTimeout.removeAll();
    signals().onSessionRenewed.removeAll();
    debugOutput_ = [](const rt::Array& values) { rt::Diagnostics::info(joinValues(values)); };
    errorOutput_ = [](const rt::Array& values) { rt::Diagnostics::error(joinValues(values)); };
}

}  // namespace velto
