/*
 * Carries one remote call through its attempts until an event reports a result, an error or a
 * timeout. An attempt begins in execute, which sets the session key header and the timers, and
 * goes out through send, at once or after a simulated lag. Replies come back to the handlers, and
 * a failure asks retry for another round through execute before it is reported by finish. The
 * attempt counter ties delayed sends and failures to the attempt they belong to. After destroy,
 * active_ is false, and execute, send and the handlers stop at that.
 */
#include "remoting/PendingCall.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {

namespace {

std::uint32_t nextId = 0;

// A missing option, NaN, infinity or anything not above zero becomes 0, which means no retries for
// maxRetry and no timer for timeout.
std::uint32_t unsignedOption(const rt::Value& v) {
    double n = v.toNumber();
    if (!(n > 0) || !std::isfinite(n)) {
        return 0;
    }
    return v.toUint();
}

std::string storedKey() {
    rt::Value key = LocalStorage::getGlobalOption("authKey");
    return key.isNullish() ? std::string() : key.toString();
}

bool isExpiredKeyFault(const rt::Value& error) {
    if (!error.isObject()) {
        return false;
    }
    // faultCode wins when both fields are present. The comparison as text accepts the number 40002
    // and the string "40002" alike.
    const rt::Value& code = error.has("faultCode") ? error["faultCode"] : error["code"];
    return (code.isString() || code.isNumber()) && code.toString() == "40002";
}

// The delay of the simulated lag in ms, or a negative number for none.
double simulatedLag() {
    if (!Config::DEBUG()) {
        return -1;
    }
    auto lag = Config::getStr("SIMULATED_AMF_LAG");
    if (!lag || *lag == "0-0") {
        return -1;
    }
    std::size_t dash = lag->find('-');
    double a = rt::Value::stringToNumber(lag->substr(0, dash));
    if (dash == std::string::npos) {
        return std::isfinite(a) ? a : -1;
    }
    double b = rt::Value::stringToNumber(lag->substr(dash + 1));
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return -1;
    }
    // With "100-300" and a draw of 0.25 the delay is 100 + 200 * 0.25 = 150 ms.
    return a + (b - a) * ServiceManager::drawRandom();
}

std::string joinParameters(const rt::Array& parameters) {
    std::string out;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) {
            out += ",";
        }
        out += parameters[i].toString();
    }
    return out;
}

}  // namespace

// The call has to be owned by a shared_ptr, because its timers and responders reach it through
// weak_from_this and finish uses shared_from_this. Creating it sends nothing; that takes execute.
std::shared_ptr<PendingCall> PendingCall::create(std::string serviceName, rt::Array parameters,
                                                 Callback onResult, Callback onError,
                                                 rt::Value options) {
    std::shared_ptr<PendingCall> call(new PendingCall(nextId++, std::move(serviceName),
                                                      std::move(parameters), std::move(onResult),
                                                      std::move(onError), std::move(options)));
    ServiceManager::traceDebug("[PendingCall::create] (" + call->serviceName + ")",
                               "parameters=[" + joinParameters(call->parameters) + "]",
                               "ID=" + std::to_string(call->ID));
    return call;
}

PendingCall::PendingCall(std::uint32_t id, std::string name, rt::Array params, Callback onResult,
                         Callback onError, rt::Value opts)
    : ID(id),
      serviceName(std::move(name)),
      parameters(std::move(params)),
      options(std::move(opts)),
      onResult_(std::move(onResult)),
      onError_(std::move(onError)) {
    // This reads the member, since the parameter opts has already been moved from.
    maxRetry_ = unsignedOption(options["maxRetry"]);
    timeout_ = unsignedOption(options["timeout"]);
}

// Scheduled steps hold the call weakly, so a call that goes needs no clearing here.
PendingCall::~PendingCall() = default;

// Retries and renewed keys enter here as well as the first attempt, so timers of the previous
// round are cleared before new ones are set.
void PendingCall::execute() {
    RemotingConnection* connection = ServiceManager::connection();
    if (!connection || !active_) {
        return;
    }
    retryId_ = 0;
    keyWait_ = rt::ScopedConnection();
    ServiceManager::traceDebug(
        "[PendingCall::execute] (" + serviceName + ")", "ID=" + std::to_string(ID),
        "retry=" + std::to_string(nbRetry_) + "/" + std::to_string(maxRetry_),
        "timeout=" + std::to_string(timeout_));
    auto& timer = Updater::timer();
    timer.clearEvent(timeoutId_);
    timeoutId_ = 0;
    timer.clearEvent(lagId_);
    lagId_ = 0;
    // Remembered with the attempt, since an expiry fault must be judged against the key that was
    // sent and not against whatever is stored by then.
    attemptKey_ = storedKey();
    // If the pending login replaces some other key, or this gateway gets no key at all, waiting
    // would bring nothing and the call goes out now.
    if (!attemptKey_.empty() && ServiceManager::renewalPending() &&
        ServiceManager::renewalKey() == attemptKey_ &&
        ServiceManager::carriesSessionKey(connection->gateway())) {
        // A login under way retires this key: the call goes with the one it brings.
        std::weak_ptr<PendingCall> weak = weak_from_this();
        // This wait uses up no retry and is not covered by the timeout, which is started further
        // down.
        keyWait_ = ServiceManager::onSessionRenewed().add([weak] {
            if (auto self = weak.lock()) {
                self->execute();
            }
        });
        return;
    }
    // The key is for the configured gateway and service alone; a connection pointed anywhere
    // else carries none, also not one set as a credential earlier.
    if (!ServiceManager::carriesSessionKey(connection->gateway())) {
        connection->removeHeader("authKey");
    } else if (!attemptKey_.empty()) {
        connection->addHeader("authKey", false, attemptKey_);
    }
    std::weak_ptr<PendingCall> weak = weak_from_this();
    // The timeout starts before the simulated lag, so the lag eats into it: with a timeout of 1000
    // and a lag of 300, the reply has 700 ms left.
    if (timeout_ > 0) {
        timeoutId_ = timer.addEventFromNow(timeout_, [weak] {
            if (auto self = weak.lock()) {
                self->handleTimeout();
            }
        });
    }
    if (!started_) {
        started_ = true;
        startTime = Updater::totalTime();
    }
    // An attempt sent as 1 and then given up moves the counter to 2 in retry, and the next execute
    // sends as 3, so a late failure of 1 no longer matches.
    const std::uint32_t attempt = ++attempt_;
    double lag = simulatedLag();
    if (lag >= 0) {
        lagId_ = timer.addEventFromNow(lag, [weak, attempt] {
            if (auto self = weak.lock()) {
                self->lagId_ = 0;
                self->send(attempt);
            }
        });
    } else {
        send(attempt);
    }
}

void PendingCall::send(std::uint32_t attempt) {
    RemotingConnection* connection = ServiceManager::connection();
    // Checked again because a simulated lag may lie between execute and this point, in which the
    // connection can go, the call be destroyed or the attempt be given up.
    if (!connection || !active_ || attempt != attempt_) {
        return;
    }
    std::weak_ptr<PendingCall> weak = weak_from_this();
    // Each attempt has its own responder: a late result of any attempt completes the call, but
    // a late failure of an attempt that was already given up is ignored.
    auto responder = std::make_shared<RemotingConnection::Responder>();
    responder->result = [weak](const rt::Value& value) {
        if (auto self = weak.lock()) {
            self->handleResult(value);
        }
    };
    responder->status = [weak, attempt](const rt::Value& error) {
        if (auto self = weak.lock()) {
            self->handleError(error, attempt);
        }
    };
    // Responders of earlier attempts stay here until destroy, since their late results still
    // count. As the call owns them, their lambdas hold it weakly; a shared pointer would form a
    // cycle and keep the call alive until destroy.
    responders_.push_back(responder);
    auto refused = connection->call(serviceName, responder, parameters);
    // A refusal on the spot is shaped like a connection fault, so it takes the same path as a
    // failure that arrives later and can be retried.
    if (refused) {
        handleError(rt::Value::object({{"level", "error"},
                                       {"code", "NetConnection.Call.Prohibited"},
                                       {"description", *refused}}),
                    attempt);
    }
}

void PendingCall::handleResult(const rt::Value& value) {
    Updater::timer().clearEvent(timeoutId_);
    timeoutId_ = 0;
    if (!active_) {
        return;
    }
    // A late result can arrive while a retry is waiting; left scheduled, the retry would send the
    // completed call again.
    Updater::timer().clearEvent(retryId_);
    retryId_ = 0;
    totalTime = rt::Clock::current().now() - startTime;
    RemoteEvent event(RemoteEvent::RESULT, shared_from_this(), value);
    ServiceManager::traceDebug("[PendingCall::handleResult] (" + serviceName + ")",
                               "ID=" + std::to_string(ID),
                               "totalTime=" + rt::Value(totalTime).toString() + "ms");
    finish(event, false);
}

void PendingCall::handleError(const rt::Value& rawError, std::uint32_t attempt) {
    if (!active_) {
        return;
    }
    // A failure of an attempt already given up (timed out, or replaced by a retry), or a second
    // failure while a retry waits, schedules nothing: one retry at a time.
    if ((attempt != 0 && attempt != attempt_) || retryId_ != 0) {
        return;
    }
    double delay = 2000;
    bool waitForKey = false;
    if (isExpiredKeyFault(rawError)) {
        // The stored key is read after this report, so a key stored in the course of it already
        // counts as new.
        ServiceManager::sessionExpired(attemptKey_);
        // A key replaced since the attempt left (a login answered meanwhile) is used at once;
        // otherwise the retry goes when the re-login brings one, at the latest after 4 s.
        waitForKey = storedKey() == attemptKey_;
        delay = waitForKey ? 4000 : 0;
        // A call without retries left gets two more, once. With maxRetry_ 0 the test 0 >= 0 holds,
        // the limit becomes 2 and the retry below is number 1 of 2. The flag keeps a key that
        // expires again and again from renewing the allowance endlessly.
        if (nbRetry_ >= maxRetry_ && !extraRetriesGranted_) {
            extraRetriesGranted_ = true;
            nbRetry_ = 0;
            maxRetry_ = 2;
        }
    }
    RemoteError error = RemoteError::fromFault(rawError);
    // The connection is set up again even when this call has no retry left.
    if (error.value().isObject() &&
        error.value()["code"].toString() == "NetConnection.Call.Failed") {
        ServiceManager::connect();
    }
    // Left running after the last failure, this timer could add a timeout event to the error
    // event.
    Updater::timer().clearEvent(timeoutId_);
    timeoutId_ = 0;
    if (retry(delay)) {
        if (waitForKey) {
            std::weak_ptr<PendingCall> weak = weak_from_this();
            // The listener only shortens the wait: it cancels the timer and executes at once. When
            // the retry has already gone, or the stored key is still the old one, it does nothing
            // and the timer keeps its role.
            keyWait_ = ServiceManager::onSessionRenewed().add([weak] {
                auto self = weak.lock();
                if (!self || self->retryId_ == 0 || storedKey() == self->attemptKey_) {
                    return;
                }
                Updater::timer().clearEvent(self->retryId_);
                self->execute();
            });
        }
        return;
    }
    totalTime = rt::Clock::current().now() - startTime;
    ServiceManager::traceError(
        "[PendingCall::handleError] (" + serviceName + ")", "ID=" + std::to_string(ID),
        "totalTime=" + rt::Value(totalTime).toString() + "ms", "error=" + error.toJson());
    RemoteEvent event(RemoteEvent::ERROR, shared_from_this(), error.value(), error);
    finish(event, true);
}

// Handles an attempt that got no answer in time. The request is not cancelled on the connection,
// and a result it still brings is accepted by handleResult.
void PendingCall::handleTimeout() {
    Updater::timer().clearEvent(timeoutId_);
    timeoutId_ = 0;
    if (!active_ || retryId_ != 0) {
        return;
    }
    if (retry(2000)) {
        return;
    }
    totalTime = rt::Clock::current().now() - startTime;
    ServiceManager::traceError("[PendingCall::handleTimeout] (" + serviceName + ")",
                               "ID=" + std::to_string(ID),
                               "totalTime=" + rt::Value(totalTime).toString() + "ms");
    RemoteError error = RemoteError::timeout();
    RemoteEvent event(RemoteEvent::TIMEOUT, shared_from_this(), error.value(), error);
    finish(event, true);
}

// Returns false and changes nothing when the allowance is used up, and the caller then has to
// report the failure. With maxRetry_ 2 the count goes from 0 to 1 to 2 and the third request is
// turned down, which makes three attempts in all.
bool PendingCall::retry(double delay) {
    if (nbRetry_ >= maxRetry_) {
        return false;
    }
    ++nbRetry_;
    // The attempt given up no longer counts: only a result may still come from it.
    ++attempt_;
    std::weak_ptr<PendingCall> weak = weak_from_this();
    retryId_ = Updater::timer().addEventFromNow(delay, [weak] {
        if (auto self = weak.lock()) {
            self->execute();
        }
    });
    return true;
}

void PendingCall::finish(const RemoteEvent& event, bool isError) {
    // The callback may destroy the call or drop the last outside reference to it. Holding self
    // keeps the members valid for the dispatch below, and the copied callback survives destroy
    // emptying onResult_ and onError_ while it runs.
    auto self = shared_from_this();
    Callback callback = isError ? onError_ : onResult_;
    if (callback) {
        callback(event);
    }
    remoteEvent_.dispatch(event);
}

// Ends the call silently, without an event. A key listener that still fires afterwards finds
// active_ false or retryId_ 0 and returns, and the cleared ids make a second destroy harmless.
void PendingCall::destroy() {
    active_ = false;
    onResult_ = nullptr;
    onError_ = nullptr;
    responders_.clear();
    remoteEvent_.removeAll();
    Updater::timer().clearEvent(timeoutId_);
    Updater::timer().clearEvent(retryId_);
    Updater::timer().clearEvent(lagId_);
    timeoutId_ = retryId_ = lagId_ = 0;
}

}  // namespace velto
