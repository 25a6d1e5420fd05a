#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "remoting/RemotingConnection.h"
#include "remoting/events/RemoteEvent.h"

namespace velto {

// One remoting call with its attempts, time-out and retries.
class PendingCall : public std::enable_shared_from_this<PendingCall> {
  public:
    using Callback = std::function<void(const RemoteEvent&)>;

    static std::shared_ptr<PendingCall> create(std::string serviceName, rt::Array parameters,
                                               Callback onResult, Callback onError,
                                               rt::Value options);
    ~PendingCall();

    // One attempt; nothing happens without a connection or once the call has ended.
    void execute();
    // `attempt` names the attempt a failure belongs to; 0 means the current one.
    void handleResult(const rt::Value& value);
    void handleError(const rt::Value& error, std::uint32_t attempt = 0);
    void handleTimeout();
    void destroy();

    const std::uint32_t ID;
    const std::string serviceName;
    const rt::Array parameters;
    // The caller's options with the defaults filled in; callers keep their own keys in it.
    const rt::Value options;
    double startTime = 0;
    double totalTime = 0;

    bool active() const { return active_; }
    std::uint32_t nbRetry() const { return nbRetry_; }
    std::uint32_t maxRetry() const { return maxRetry_; }
    std::uint32_t timeout() const { return timeout_; }
    bool retryScheduled() const { return retryId_ != 0; }
    // The outcome, dispatched once; the manager listens here.
    rt::Signal<const RemoteEvent&>& remoteEvent() { return remoteEvent_; }

  private:
    PendingCall(std::uint32_t id, std::string serviceName, rt::Array parameters, Callback onResult,
                Callback onError, rt::Value options);
    void send(std::uint32_t attempt);
    bool retry(double delay);
    void finish(const RemoteEvent& event, bool isError);

    Callback onResult_;
    Callback onError_;
    std::uint32_t nbRetry_ = 0;
    std::uint32_t maxRetry_ = 0;
    std::uint32_t timeout_ = 0;
    bool extraRetriesGranted_ = false;
    bool active_ = true;
    bool started_ = false;
    std::uint32_t attempt_ = 0;
    // The session key the current attempt carried, to tell a stale expired-key fault.
    std::string attemptKey_;
    std::uint32_t timeoutId_ = 0;
    std::uint32_t retryId_ = 0;
    std::uint32_t lagId_ = 0;
    // Every attempt's responder, so that a late result of an earlier attempt still lands.
    std::vector<std::shared_ptr<RemotingConnection::Responder>> responders_;
    // While a retry waits for the fresh key of a re-login: its arrival runs the retry at once.
    rt::ScopedConnection keyWait_;
    rt::Signal<const RemoteEvent&> remoteEvent_;
};

}  // namespace velto
