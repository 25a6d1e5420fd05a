#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"
#include "remoting/CallCallback.h"
#include "remoting/CallError.h"
#include "remoting/CallOptions.h"
#include "remoting/CallStats.h"

namespace velto {

class CallLoader;

// One request of the HTTP channel, with its options, time-out and expired-key retries.
class Call : public std::enable_shared_from_this<Call> {
  public:
    using OnComplete = CallCallback<rt::Value>;
    using OnError = CallCallback<CallError>;

    enum class State { Queued, Loading, WaitingToRetry, Ended };

    Call(std::uint32_t id, std::string url, rt::Value params, OnComplete onComplete,
         OnError onError, CallOptions options);
    ~Call();

    const std::uint32_t ID;
    // The complete URL, before form variables and the session key are added.
    const std::string url;
    rt::Value params;
    OnComplete onComplete;
    OnError onError;
    CallOptions options;

    // "[Call id=1 url="http://..."]"
    std::string toString() const;
    State state() const { return state_; }
    int retries() const { return retries_; }
    const CallStats& stats() const { return stats_; }
    CallLoader* loader() const { return loader_; }

    // The channel's side: start on a free loader, end without callbacks.
    void start(CallLoader& loader);
    void dispose();

    static constexpr double RETRY_DELAY = 4000;
    static constexpr int MAX_RETRIES = 2;
    static constexpr int EXPIRED_KEY = 40002;

  private:
    void send();
    void onReply(std::uint64_t attempt, const rt::HttpResponse& response);
    void onTimeout();
    void onKeyExpired();
    void retry();
    void end(bool success, const rt::Value& result, const CallError& error);
    void releaseLoader();
    rt::HttpRequest buildRequest(bool& withKey) const;
    std::string timesText() const;

    State state_ = State::Queued;
    CallLoader* loader_ = nullptr;
    rt::WallTimers::Id timeoutId_ = 0;
    rt::WallTimers::Id retryId_ = 0;
    std::uint64_t attempt_ = 0;
    double startTime_ = 0;
    double openTime_ = 0;
    int retries_ = 0;
    CallStats stats_;
};

}  // namespace velto
