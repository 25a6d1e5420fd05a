/*
 * Accepts HTTP calls, queues them and hands them to a limited set of loaders. The http methods and
 * postData all go through accept, which refuses a call or queues it and then lets checkQueue start
 * the head if its pool has a free loader. Calls that end or wait for a retry schedule another
 * check, which keeps the queue moving. Everything lives in one static State that no lock guards,
 * so it must be used from one thread. setup has to run before general calls can start, as it
 * creates their loaders.
 */
#include "remoting/CallManager.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <set>
#include <utility>

#include "platform/core/StaticResets.h"
#include "platform/net/Url.h"
#include "platform/net/WallTimers.h"
#include "remoting/CallLoader.h"
#include "utils/JSONUtil.h"
#include "utils/Log.h"

namespace velto {

namespace {
// Only the initialiser matters: it registers reset with the runtime's static resets at program
// start.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "CallManager", [] { CallManager::reset(); });
}  // namespace

namespace {

using LoaderList = std::vector<std::unique_ptr<CallLoader>>;

bool startsWith(const std::string& s, std::string_view p) {
    return s.compare(0, p.size(), p) == 0;
}

}  // namespace

// The lists own calls by shared pointer: a call is in queue while it waits for a loader and in
// running while it loads or waits for a retry. Loaders are held by unique pointer, so their
// addresses stay put when a list grows; running calls keep plain pointers to them.
struct CallManager::State {
    std::optional<std::string> baseUrl;
    ParseFunction parse = [](const std::string& t) { return JSONUtil::decode(t); };
    std::optional<rt::HttpHeaders> headers;
    double defaultTimeout = 10000;
    Logger logger;
    LoaderList general;
    std::vector<std::pair<std::string, LoaderList>> dedicated;
    std::deque<std::shared_ptr<Call>> queue;
    std::vector<std::shared_ptr<Call>> running;
    // Zero means no limit.
    int queueSize = 0;
    rt::Value defaultOptions = rt::Value::object();
    rt::Signal<> authKeyExpired;
    std::uint32_t nextId = 1;
    // Timers of queue checks not yet run, kept so that reset can cancel them.
    std::set<rt::WallTimers::Id> queueChecks;

    // The returned pointer points into the dedicated vector, so it holds only until a pool is
    // added or the list is cleared.
    LoaderList* pool(const std::string& name) {
        for (auto& [n, list] : dedicated) {
            if (n == name) {
                return &list;
            }
        }
        return nullptr;
    }
};

// Built on first use, so it is ready even for code that runs during static initialisation.
CallManager::State& CallManager::state() {
    static State s;
    return s;
}

void CallManager::setup(std::optional<std::string> baseUrl, int loaders, double timeout,
                        Logger logger, ParseFunction parse, int queueSize,
                        const rt::Value& defaultOptions) {
    State& s = state();
    setParseFunction(std::move(parse));
    s.logger = std::move(logger);
    s.defaultTimeout = timeout;
    s.queueSize = std::max(0, queueSize);
    s.defaultOptions = CallOptions(defaultOptions).values();
    // A missing base URL leaves the one set earlier in place.
    if (baseUrl) {
        setBaseUrl(std::move(baseUrl));
    }
    // The general pool has at least one loader and only grows: setup with 4 and later with 2
    // leaves four, while a later 6 adds two.
    const std::size_t want = static_cast<std::size_t>(std::max(1, loaders));
    while (s.general.size() < want) {
        s.general.push_back(std::make_unique<CallLoader>(std::to_string(s.general.size())));
    }
}

const std::optional<std::string>& CallManager::baseUrl() {
    return state().baseUrl;
}

// Keeps the rule that a base ends in a slash, so completeUrl can simply join: "api" becomes
// "api/". nullopt removes the base.
void CallManager::setBaseUrl(std::optional<std::string> url) {
    if (url && (url->empty() || url->back() != '/')) {
        url->push_back('/');
    }
    state().baseUrl = std::move(url);
}

const CallManager::ParseFunction& CallManager::parseFunction() {
    return state().parse;
}

// An empty function brings back JSON decoding, so Call can invoke the parser without testing it.
void CallManager::setParseFunction(ParseFunction parse) {
    state().parse = parse ? std::move(parse)
                          : ParseFunction([](const std::string& t) { return JSONUtil::decode(t); });
}

// Empty without a base URL; Call::buildRequest then withholds the session key.
std::string CallManager::serviceOrigin() {
    const auto& base = state().baseUrl;
    return base ? rt::Url::origin(*base) : std::string();
}

bool CallManager::httpGet(const std::optional<std::string>& url, const rt::Value& params,
                          OnComplete onComplete, OnError onError, const rt::Value& options) {
    return accept("get", url, params, std::move(onComplete), std::move(onError), options,
                  std::nullopt);
}

bool CallManager::httpPost(const std::optional<std::string>& url, const rt::Value& params,
                           OnComplete onComplete, OnError onError, const rt::Value& options) {
    return accept("post", url, params, std::move(onComplete), std::move(onError), options,
                  std::nullopt);
}

bool CallManager::httpHead(const std::optional<std::string>& url, const rt::Value& params,
                           OnComplete onComplete, OnError onError, const rt::Value& options) {
    return accept("head", url, params, std::move(onComplete), std::move(onError), options,
                  std::nullopt);
}

bool CallManager::postData(const std::optional<std::string>& url, const rt::Value& data,
                           const std::optional<std::string>& contentType, OnComplete onComplete,
                           OnError onError, const rt::Value& options) {
    return accept("post", url, data, std::move(onComplete), std::move(onError), options,
                  contentType);
}

// The checks run before a Call is made, so refused calls use up no id. The return value is that of
// checkQueue: true if the head of the queue started now, which need not be this call. False can
// therefore mean queued as well as refused.
bool CallManager::accept(const std::string& method, const std::optional<std::string>& url,
                         const rt::Value& params, OnComplete onComplete, OnError onError,
                         const rt::Value& options, const std::optional<std::string>& contentType) {
    State& s = state();
    CallOptions opts = contentType
                           ? CallOptions::merge(s.defaultOptions, options,
                                                {{"method", method}, {"contentType", *contentType}})
                           : CallOptions::merge(s.defaultOptions, options, {{"method", method}});
    if (!url) {
        return refuse(CallError::URL_EMPTY, "url is empty", onError, opts);
    }
    // Only waiting calls count, not running ones. With a limit of 5 and five waiting, a sixth is
    // refused unless it is important, and important calls may take the queue past its limit.
    if (s.queueSize > 0 && s.queue.size() >= static_cast<std::size_t>(s.queueSize) &&
        !opts.important()) {
        return refuse(CallError::QUEUE_FULL,
                      "queue is full (" + std::to_string(s.queue.size()) + "/" +
                          std::to_string(s.queueSize) + ")",
                      onError, opts);
    }
    std::string complete = completeUrl(*url);
    if (opts.unique()) {
        // Compares the completed URL alone, so two calls that differ only in method or parameters
        // count as the same.
        auto same = [&complete](const std::shared_ptr<Call>& c) { return c->url == complete; };
        bool busy = std::any_of(s.queue.begin(), s.queue.end(), same) ||
                    std::any_of(s.running.begin(), s.running.end(), same);
        auto loading = [&complete](const std::unique_ptr<CallLoader>& l) {
            return l->url() && *l->url() == complete;
        };
        busy = busy || std::any_of(s.general.begin(), s.general.end(), loading);
        for (auto& [name, list] : s.dedicated) {
            busy = busy || std::any_of(list.begin(), list.end(), loading);
        }
        if (busy) {
            return refuse(CallError::ALREADY_CALLED, "already called (unique)", onError, opts);
        }
    }
    // A call for a pool that does not exist would block the head of the queue for good.
    if (auto id = opts.loaderId(); id && !s.pool(*id)) {
        return refuse(CallError::UNKNOWN_LOADER, "unknown loader (" + *id + ")", onError, opts);
    }
    rt::Value p = params.isNullish() ? rt::Value::object() : params;
    auto call = std::make_shared<Call>(s.nextId++, std::move(complete), std::move(p),
                                       std::move(onComplete), std::move(onError), std::move(opts));
    // Read from the call because opts has been moved into it. Of several priority calls, the
    // latest goes first.
    if (call->options.priority()) {
        s.queue.push_front(call);
    } else {
        s.queue.push_back(call);
    }
    return checkQueue();
}

// Reports a refusal on the caller's own stack, before the http method returns. Without an error
// callback the refusal is not logged either. The result is false in every case, so accept can
// return it directly.
bool CallManager::refuse(int code, const std::string& msg, const OnError& onError,
                         const CallOptions& options) {
    if (!onError) {
        return false;
    }
    log("[CallManager::error] " + msg + " (" + std::to_string(code) + ")");
    try {
        onError(CallError{msg, code}, options.info() ? CallStats::refusal() : CallStats{},
                options.parameters());
    } catch (const std::exception& e) {
        Log::error("[CallManager::error]", e.what());
    } catch (...) {
        Log::error("[CallManager::error]", "unknown exception");
    }
    return false;
}

// Drops one leading slash, then puts the base in front unless the URL starts with "http" or ".".
// With base "api/", "/user/get" becomes "api/user/get", while "./local.json" stays as it is.
std::string CallManager::completeUrl(std::string url) {
    if (!url.empty() && url.front() == '/') {
        url.erase(0, 1);
    }
    const auto& base = state().baseUrl;
    if (base && !startsWith(url, "http") && !startsWith(url, ".")) {
        url = *base + url;
    }
    return url;
}

// nullptr means that the call has to wait: its pool is busy or does not exist. A call that names a
// pool never falls back to the general one.
CallLoader* CallManager::freeLoaderFor(const Call& call) {
    State& s = state();
    LoaderList* list = &s.general;
    if (auto id = call.options.loaderId()) {
        list = s.pool(*id);
        if (!list) {
            return nullptr;
        }
    }
    for (auto& l : *list) {
        if (l->available()) {
            return l.get();
        }
    }
    return nullptr;
}

// Starts at most one call and looks only at the head, so order is kept strictly: a head waiting
// for a busy dedicated pool also holds back calls for other pools.
bool CallManager::checkQueue() {
    State& s = state();
    if (s.queue.empty()) {
        return false;
    }
    std::shared_ptr<Call> head = s.queue.front();
    CallLoader* loader = freeLoaderFor(*head);
    if (!loader) {
        return false;
    }
    s.queue.pop_front();
    // Listed as running before start, because the call's time-out and reply hold only weak
    // pointers and need this owner.
    s.running.push_back(head);
    head->start(*loader);
    return true;
}

// Checks the queue from a timer, so the next call does not start inside the ending call's own
// code. Each released loader brings its own check, which matches checkQueue starting one call at a
// time.
void CallManager::scheduleQueueCheck() {
    State& s = state();
    // The callback needs its own timer id, which is known only after setTimeout returns; the
    // shared box is filled then, before the timer fires.
    auto id = std::make_shared<rt::WallTimers::Id>(0);
    *id = rt::WallTimers::setTimeout(
        [id] {
            state().queueChecks.erase(*id);
            checkQueue();
        },
        1);
    s.queueChecks.insert(*id);
}

// Moves a call from running back to the head of the queue for its retry. The queue limit is not
// applied, since the call was accepted earlier.
void CallManager::requeue(const std::shared_ptr<Call>& call) {
    State& s = state();
    s.running.erase(std::remove(s.running.begin(), s.running.end(), call), s.running.end());
    s.queue.push_front(call);
}

// Searches both lists, because reset disposes of queued calls too. This may release the last
// reference to the call.
void CallManager::forget(const Call* call) {
    State& s = state();
    auto same = [call](const std::shared_ptr<Call>& c) { return c.get() == call; };
    s.running.erase(std::remove_if(s.running.begin(), s.running.end(), same), s.running.end());
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), same), s.queue.end());
}

// Keeps one entry per name, compared with case: a known name gets the new value in place, a new
// one is appended.
void CallManager::addHeader(const std::string& name, const std::string& value) {
    auto& headers = state().headers;
    if (!headers) {
        headers.emplace();
    }
    for (auto& h : *headers) {
        if (h.first == name) {
            h.second = value;
            return;
        }
    }
    headers->emplace_back(name, value);
}

const std::optional<rt::HttpHeaders>& CallManager::headers() {
    return state().headers;
}

// Creates the pool if needed and then only grows it, to at least one loader. All loaders of a pool
// carry its name as their id, unlike the numbered general ones.
void CallManager::addDedicatedLoader(const std::string& name, int count) {
    State& s = state();
    LoaderList* list = s.pool(name);
    if (!list) {
        s.dedicated.emplace_back(name, LoaderList{});
        list = &s.dedicated.back().second;
    }
    while (list->size() < static_cast<std::size_t>(std::max(1, count))) {
        list->push_back(std::make_unique<CallLoader>(name));
    }
}

void CallManager::log(const std::string& line) {
    if (state().logger) {
        state().logger(line);
    }
}

rt::Signal<>& CallManager::authKeyExpired() {
    return state().authKeyExpired;
}

double CallManager::defaultTimeout() {
    return state().defaultTimeout;
}

int CallManager::queueSize() {
    return state().queueSize;
}

const rt::Value& CallManager::defaultOptions() {
    return state().defaultOptions;
}

std::size_t CallManager::queueLength() {
    return state().queue.size();
}

std::vector<std::shared_ptr<Call>> CallManager::queuedCalls() {
    const auto& q = state().queue;
    return {q.begin(), q.end()};
}

// A copy that shares ownership, so holding it keeps calls alive after they end. It includes calls
// waiting to retry.
std::vector<std::shared_ptr<Call>> CallManager::runningCalls() {
    return state().running;
}

// An empty name selects the general pool; an unknown one gives an empty list.
std::vector<std::string> CallManager::loaderIds(const std::string& pool) {
    State& s = state();
    LoaderList* list = pool.empty() ? &s.general : s.pool(pool);
    std::vector<std::string> ids;
    if (list) {
        for (auto& l : *list) {
            ids.push_back(l->id());
        }
    }
    return ids;
}

std::size_t CallManager::freeLoaders(const std::string& pool) {
    State& s = state();
    LoaderList* list = pool.empty() ? &s.general : s.pool(pool);
    if (!list) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(list->begin(), list->end(), [](const auto& l) { return l->available(); }));
}

// Returns everything to its initial state without running any call's callbacks. General calls
// cannot start again until setup has made new loaders.
void CallManager::reset() {
    State& s = state();
    // Works on a copy, since each dispose calls forget, which erases from the very lists being
    // walked.
    auto calls = s.running;
    calls.insert(calls.end(), s.queue.begin(), s.queue.end());
    for (auto& c : calls) {
        // Has to come before the pools are cleared: dispose closes the loader through the call's
        // plain pointer.
        c->dispose();
    }
    // A check left pending would otherwise run against the fresh state.
    for (auto id : s.queueChecks) {
        rt::WallTimers::clear(id);
    }
    s.authKeyExpired.removeAll();
    s.running.clear();
    s.queue.clear();
    s.general.clear();
    s.dedicated.clear();
    s.queueChecks.clear();
    s.baseUrl.reset();
    s.headers.reset();
    s.logger = {};
    s.defaultTimeout = 10000;
    s.queueSize = 0;
    s.defaultOptions = rt::Value::object();
    s.nextId = 1;
    setParseFunction({});
}

}  // namespace velto
