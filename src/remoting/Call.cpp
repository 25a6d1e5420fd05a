/*
 * Carries one HTTP call from the queue to exactly one outcome. start takes a loader, send builds
 * the request and arms the time-out, and onReply or onTimeout leads to end, which runs a callback
 * and disposes of the call. An expired-key reply takes a detour instead: the loader is released,
 * and after a delay retry puts the call back in the CallManager queue. Timers and replies hold
 * only weak pointers, so the manager's queue and running lists are what keep a call alive between
 * events.
 */
#include "remoting/Call.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/Clock.h"
#include "platform/net/Url.h"
#include "remoting/CallLoader.h"
#include "remoting/CallManager.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"

namespace velto {

namespace {

double now() {
    return rt::Clock::current().now();
}

std::string num(double n) {
    return rt::Value::numberToString(n);
}

// The service's failure reply: an object whose `error` counts as true.
bool isErrorReply(const rt::Value& v) {
    return v.isObject() && v["error"].toBoolean();
}

// Accepts the code as a number or as numeric text, so 40002 and "40002" are the same; a missing,
// empty or non-numeric code gives 0.
int errorCodeOf(const rt::Value& reply) {
    const rt::Value& c = reply["errorCode"];
    if (c.isNumber()) {
        return c.toInt();
    }
    if (c.isString() && !c.asString().empty() && !std::isnan(c.toNumber())) {
        return c.toInt();
    }
    return 0;
}

// Drops each CR LF pair whole, so "a\r\nb" becomes "ab"; a lone CR or LF stays.
std::string stripCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Undefined members are left out rather than sent as text, and a value that is not an object gives
// no variables.
rt::UrlVariables variablesOf(const rt::Value& params) {
    rt::UrlVariables vars;
    if (params.isObject()) {
        for (const auto& [key, value] : params.asObject()) {
            if (!value.isUndefined()) {
                vars.emplace_back(key, value.toString());
            }
        }
    }
    return vars;
}

std::string bodyText(const rt::Value& data) {
    if (data.isBytes()) {
        const rt::ByteArray& b = data.asBytes();
        return std::string(b.begin(), b.end());
    }
    return data.isNullish() ? std::string() : data.toString();
}

}  // namespace

Call::Call(std::uint32_t id, std::string url, rt::Value params, OnComplete onComplete,
           OnError onError, CallOptions options)
    : ID(id),
      url(std::move(url)),
      params(std::move(params)),
      onComplete(std::move(onComplete)),
      onError(std::move(onError)),
      options(std::move(options)) {}

Call::~Call() {
    if (timeoutId_) {
        rt::WallTimers::clear(timeoutId_);
    }
    if (retryId_) {
        rt::WallTimers::clear(retryId_);
    }
}

std::string Call::toString() const {
    return "[Call id=" + std::to_string(ID) + " url=\"" + url + "\"]";
}

// Called by CallManager::checkQueue once the call is in the running list. The loader stays owned
// by its pool; the call only borrows the pointer until releaseLoader.
void Call::start(CallLoader& loader) {
    loader_ = &loader;
    state_ = State::Loading;
    send();
}

// Although const, this also writes the key into the manager's shared headers, which is why the
// header loop below must filter it by origin. withKey reports whether the key may go to this URL.
rt::HttpRequest Call::buildRequest(bool& withKey) const {
    rt::Value key = LocalStorage::getGlobalOption(LocalStorage::SECRET_KEY);
    std::optional<std::string> keyText;
    if (!key.isNullish() && !key.toString().empty()) {
        keyText = key.toString();
        CallManager::addHeader("authKey", *keyText);
    }
    // The session key is for the service alone: no other host ever sees it.
    const std::string origin = rt::Url::origin(url);
    // Without a base URL the service origin is empty, and so no URL counts as the service's own
    // and the key is held back.
    const bool ownOrigin = !origin.empty() && origin == CallManager::serviceOrigin();
    withKey = keyText && ownOrigin;

    rt::HttpRequest req;
    req.url = url;
    if (!options.binary()) {
        req.maxReplyBytes = rt::HttpRequest::MAX_TEXT_REPLY_BYTES;
    }
    const auto& common = CallManager::headers();
    if (common && options.header()) {
        for (const auto& [name, value] : *common) {
            if (name == "authKey" && !ownOrigin) {
                continue;
            }
            req.headers.emplace_back(name, value);
        }
    }
    const std::string method = options.method();
    const auto contentType = options.contentType();
    if (method == "post") {
        req.method = rt::HttpRequest::Method::POST;
        // An explicit content type sends the parameters as raw text or bytes. Without one, strings
        // and bytes still go out as they are, and other values are form-encoded.
        if (contentType) {
            req.contentType = *contentType;
            req.body = bodyText(params);
        } else if (params.isString() || params.isBytes()) {
            req.body = bodyText(params);
        } else {
            req.body = rt::Url::formEncode(variablesOf(params));
        }
        return req;
    }
    req.method = method == "head" ? rt::HttpRequest::Method::HEAD : rt::HttpRequest::Method::GET;
    // A string is taken as a finished query and is not encoded again.
    std::string query = params.isString() ? std::string(params.asString())
                                          : rt::Url::formEncode(variablesOf(params));
    req.url = rt::Url::appendQuery(req.url, query);
    // Only get repeats the key in the query; post and head carry it in the headers alone, if the
    // header option is on.
    if (withKey && method == "get") {
        req.url = rt::Url::appendQuery(req.url, rt::Url::formEncode({{"authKey", *keyText}}));
    }
    return req;
}

void Call::send() {
    bool withKey = false;
    rt::HttpRequest request = buildRequest(withKey);
    const double timeout = options.timeout(CallManager::defaultTimeout());
    // Numbers this send, so that a reply to an earlier one can be told apart after a retry.
    const std::uint64_t attempt = ++attempt_;
    std::weak_ptr<Call> weak = weak_from_this();
    // A time-out of zero or less arms no timer, and the call then waits for the loader however
    // long that takes.
    if (timeout > 0) {
        timeoutId_ = rt::WallTimers::setTimeout(
            [weak] {
                // The locked pointer also keeps the call alive while the handler runs, since
                // ending the call removes it from the manager's lists.
                if (auto c = weak.lock()) {
                    c->timeoutId_ = 0;
                    c->onTimeout();
                }
            },
            timeout);
    }
    startTime_ = now();
    openTime_ = 0;
    if (options.debug()) {
        CallManager::log("[Call::load] " + toString() + " (" + loader_->id() + ")");
    }
    // The loader is given the plain url as its mark, which the unique check compares; the query
    // and key are only in the request.
    loader_->load(url, std::move(request), [weak, attempt](const rt::HttpResponse& r) {
        if (auto c = weak.lock()) {
            c->onReply(attempt, r);
        }
    });
}

void Call::onReply(std::uint64_t attempt, const rt::HttpResponse& r) {
    // Drops replies to an earlier attempt and those that come once the call has ended or is
    // waiting to retry.
    if (attempt != attempt_ || state_ != State::Loading) {
        return;
    }
    if (timeoutId_) {
        rt::WallTimers::clear(timeoutId_);
        timeoutId_ = 0;
    }
    // The connect time is clamped into the total so that both parts add up: sent at 1000, answered
    // at 1300 with connectMs 120 gives total 300, opening 120 and receipt 180.
    const double total = std::max(0.0, now() - startTime_);
    stats_.totalTime = total;
    stats_.openingTime = std::clamp(r.connectMs, 0.0, total);
    stats_.receiptTime = total - stats_.openingTime;
    stats_.received = true;
    openTime_ = startTime_ + stats_.openingTime;

    if (!r.ok()) {
        end(false, {}, CallError{r.error, r.errorId});
        return;
    }
    // A status outside 2xx is a failure unless the body is the service's own failure reply
    // (or the "404" text), so an error page never passes for a result.
    const bool statusOk = r.status == 0 || (r.status >= 200 && r.status < 300);
    const CallError statusError{"Error #" + std::to_string(rt::ERROR_IO) +
                                    ": stream error (HTTP status " + std::to_string(r.status) + ")",
                                rt::ERROR_IO};
    if (options.binary()) {
        if (!statusOk) {
            end(false, {}, statusError);
            return;
        }
        end(true, rt::Value::bytes(rt::ByteArray(r.body.begin(), r.body.end())), {});
        return;
    }
    // Only the first three characters are compared, and before the status check, so the caller
    // gets NOT_FOUND instead of the general stream error. A shorter body just does not match.
    if (r.body.compare(0, 3, "404") == 0) {
        end(false, {}, CallError{std::nullopt, CallError::NOT_FOUND});
        return;
    }
    rt::Value result(r.body);
    if (options.parse()) {
        std::optional<rt::Value> parsed;
        try {
            const auto& parse = CallManager::parseFunction();
            parsed = parse(stripCrLf(r.body));
        } catch (...) {
            // A parser that throws is not a failure of the call: result stays the raw body text,
            // with its line breaks, and goes on through the checks below.
            parsed.reset();
        }
        if (parsed) {
            result = *parsed;
        }
    }
    // Tested before the HTTP status, so a service failure sent with status 500, say, keeps its own
    // message and code.
    if (isErrorReply(result)) {
        const int code = errorCodeOf(result);
        if (code == EXPIRED_KEY) {
            onKeyExpired();
            return;
        }
        end(false, {}, CallError{result["error"].toString(), code});
        return;
    }
    if (!statusOk) {
        end(false, {}, statusError);
        return;
    }
    end(true, result, {});
}

void Call::onTimeout() {
    if (state_ != State::Loading) {
        return;
    }
    const double t = now() - startTime_;
    // Ending the call also closes the loader, which cancels the request still under way.
    end(false, {}, CallError{"call timeout (" + num(t) + "ms)", 0});
}

// Parks the call for RETRY_DELAY without running its callbacks. It stays in the manager's running
// list meanwhile, which keeps it alive and makes the unique check still count it.
void Call::onKeyExpired() {
    const bool first = retries_ == 0;
    // Set before anything else, so that a late reply or time-out is ignored from here on.
    state_ = State::WaitingToRetry;
    // The loader is given back while the call waits, so that the re-login itself (and other
    // calls) can go out meanwhile; the retry queues again at the head.
    releaseLoader();
    CallManager::scheduleQueueCheck();
    std::weak_ptr<Call> weak = weak_from_this();
    retryId_ = rt::WallTimers::setTimeout(
        [weak] {
            if (auto c = weak.lock()) {
                c->retryId_ = 0;
                c->retry();
            }
        },
        RETRY_DELAY);
    // Announced only at the first expiry of this call, so its later retries do not ask for another
    // login. The retry timer is already set by then, so a listener that resets the manager also
    // cancels it.
    if (first) {
        try {
            CallManager::authKeyExpired().dispatch();
        } catch (const std::exception& e) {
            Log::error("[CallManager::authKeyExpired]", e.what());
        } catch (...) {
            Log::error("[CallManager::authKeyExpired]", "unknown exception");
        }
    }
}

void Call::retry() {
    if (state_ != State::WaitingToRetry) {
        return;
    }
    // With MAX_RETRIES 2 the request goes out at most three times: the third expired-key reply
    // still waits RETRY_DELAY, then finds retries_ at 2 and ends the call.
    if (retries_ >= MAX_RETRIES) {
        end(false, {}, CallError{"failed after " + std::to_string(retries_) + " retries", 0});
        return;
    }
    if (options.debug()) {
        CallManager::log("[Call::retry] #" + std::to_string(retries_));
    }
    ++retries_;
    state_ = State::Queued;
    // The call must leave the running list and be queued before checkQueue, which can then start
    // it at once. If no loader is free, it waits at the head.
    CallManager::requeue(shared_from_this());
    CallManager::checkQueue();
}

// Without a timed reply only the elapsed total is known, so the two parts read NaN; startTime_ is
// 0 until the first send, which gives a total of 0.
std::string Call::timesText() const {
    if (stats_.received) {
        return "(totalTime=" + num(stats_.totalTime) + "ms openingTime=" + num(stats_.openingTime) +
               " receiptTime=" + num(stats_.receiptTime) + ")";
    }
    const double total = startTime_ > 0 ? now() - startTime_ : 0;
    return "(totalTime=" + num(total) + "ms openingTime=NaN receiptTime=NaN)";
}

// The one way to an outcome with callbacks. The state changes before the callback runs, so an
// attempt to end the call again from inside it does nothing.
void Call::end(bool success, const rt::Value& result, const CallError& error) {
    if (state_ == State::Ended) {
        return;
    }
    state_ = State::Ended;
    // dispose takes the call out of the manager's lists, which may hold the last other references;
    // this one keeps it valid to the end of the method.
    auto self = shared_from_this();
    if (options.debug()) {
        if (success) {
            CallManager::log("[Call::complete] " + toString() + " " + timesText());
        } else {
            CallManager::log("[Call::error] " + toString() + " : " + error.msg.value_or("null") +
                             " (" + std::to_string(error.code) + ") " + timesText());
        }
    }
    // Stats are filled only with option info. Both values are copied because dispose replaces the
    // options.
    const CallStats stats = options.info() ? stats_ : CallStats{};
    const rt::Array parameters = options.parameters();
    // A callback that throws must not keep the call, its loader or its timers alive.
    try {
        if (success && onComplete) {
            onComplete(result, stats, parameters);
        } else if (!success && onError) {
            onError(error, stats, parameters);
        }
    } catch (const std::exception& e) {
        Log::error("[Call::end]", toString(), e.what());
    } catch (...) {
        Log::error("[Call::end]", toString(), "unknown exception");
    }
    // Comes after the callback, so a call made inside the callback finds this loader still taken,
    // and the scheduled queue check is what starts it later.
    dispose();
    CallManager::scheduleQueueCheck();
}

void Call::releaseLoader() {
    if (loader_) {
        loader_->close();
        loader_ = nullptr;
    }
}

// Ends the call silently, from end or from CallManager::reset. Callbacks and parameters are
// emptied so that whatever they hold is released even if someone keeps the call.
void Call::dispose() {
    if (timeoutId_) {
        rt::WallTimers::clear(timeoutId_);
        timeoutId_ = 0;
    }
    if (retryId_) {
        rt::WallTimers::clear(retryId_);
        retryId_ = 0;
    }
    releaseLoader();
    state_ = State::Ended;
    onComplete = {};
    onError = {};
    params = rt::Value();
    options = CallOptions();
    // Must stay last: it may drop the final list reference, so the caller has to hold one of its
    // own.
    CallManager::forget(this);
}

}  // namespace velto
