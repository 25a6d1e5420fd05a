#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/net/HttpTransport.h"
#include "remoting/Call.h"
#include "remoting/CallError.h"
#include "remoting/CallOptions.h"
#include "remoting/CallStats.h"

namespace velto {

class CallLoader;

// The HTTP channel: every HTTP request whose reply the code handles waits in one queue and is
// served by a small pool of loaders or by a named pool, carries the session key to the service,
// and ends in exactly one of its callbacks.
class CallManager {
  public:
    using Logger = std::function<void(const std::string&)>;
    // Text to value; nullopt (or a throw) when the text cannot be parsed.
    using ParseFunction = std::function<std::optional<rt::Value>(const std::string&)>;
    using OnComplete = Call::OnComplete;
    using OnError = Call::OnError;

    // Grows the general pool to `loaders` (at least 1) and never shrinks it; sets the base
    // address only when one is given; plugs the configuration's request into the channel.
    static void setup(std::optional<std::string> baseUrl = std::nullopt, int loaders = 2,
                      double timeout = 10000, Logger logger = {}, ParseFunction parse = {},
                      int queueSize = 0, const rt::Value& defaultOptions = {});

    // Prefix of relative URLs, always ending in "/" when set.
    static const std::optional<std::string>& baseUrl();
    static void setBaseUrl(std::optional<std::string> url);
    static const ParseFunction& parseFunction();
    // An empty function takes the runtime's JSON parser.
    static void setParseFunction(ParseFunction parse);

    // Queue a request; false when it was refused or did not start at once.
    static bool httpGet(const std::optional<std::string>& url, const rt::Value& params = {},
                        OnComplete onComplete = {}, OnError onError = {},
                        const rt::Value& options = {});
    static bool httpPost(const std::optional<std::string>& url, const rt::Value& params = {},
                         OnComplete onComplete = {}, OnError onError = {},
                         const rt::Value& options = {});
    static bool httpHead(const std::optional<std::string>& url, const rt::Value& params = {},
                         OnComplete onComplete = {}, OnError onError = {},
                         const rt::Value& options = {});
    // A POST of `data` (text or bytes) as given under `contentType`; without one, httpPost.
    static bool postData(const std::optional<std::string>& url, const rt::Value& data = {},
                         const std::optional<std::string>& contentType = std::nullopt,
                         OnComplete onComplete = {}, OnError onError = {},
                         const rt::Value& options = {});

    // Replaces the common header of that name, else appends it.
    static void addHeader(const std::string& name, const std::string& value);
    // nullopt until the first header is added.
    static const std::optional<rt::HttpHeaders>& headers();
    // Creates the pool if needed and grows it to `count`; pools never shrink.
    static void addDedicatedLoader(const std::string& name, int count = 1);
    // Starts the head call when a loader for it is free; true when it started one.
    static bool checkQueue();
    static void log(const std::string& line);
    // Dispatched when a reply says the session key expired; the login layer logs in again.
    static rt::Signal<>& authKeyExpired();

    static double defaultTimeout();
    static int queueSize();
    static const rt::Value& defaultOptions();
    // The session key goes to this origin only (the base address's); "" when there is none.
    static std::string serviceOrigin();

    // What is going on, for tests and the debug tools.
    static std::size_t queueLength();
    static std::vector<std::shared_ptr<Call>> queuedCalls();
    // Calls holding a loader or waiting to retry.
    static std::vector<std::shared_ptr<Call>> runningCalls();
    // Loader ids of the general pool (name empty) or of a dedicated pool, in pool order.
    static std::vector<std::string> loaderIds(const std::string& pool = "");
    static std::size_t freeLoaders(const std::string& pool = "");

    // Drops every call without callbacks and forgets the pools and settings (tests).
    static void reset();

  private:
    friend class Call;
    struct State;
    static State& state();

    static bool accept(const std::string& method, const std::optional<std::string>& url,
                       const rt::Value& params, OnComplete onComplete, OnError onError,
                       const rt::Value& options, const std::optional<std::string>& contentType);
    static bool refuse(int code, const std::string& msg, const OnError& onError,
                       const CallOptions& options);
    static std::string completeUrl(std::string url);
    static CallLoader* freeLoaderFor(const Call& call);
    // Called by calls.
    static void scheduleQueueCheck();
    static void requeue(const std::shared_ptr<Call>& call);
    static void forget(const Call* call);
};

}  // namespace velto
