#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "remoting/PendingCall.h"
#include "remoting/RemotingConnection.h"
#include "remoting/events/RemoteEvent.h"

namespace velto {

// The remoting channel: "QBELL_SVC.<method>" calls to the gateway, admitted under a limit of
// calls in flight, timed and retried on the frame scheduler.
class ServiceManager {
  public:
    using Output = std::function<void(const rt::Array&)>;

    static void init(const std::string& gateway, double timeout = 0, double maxRetry = 0,
                     double maxConcurrent = 0);
    static void connect();
    // Each key becomes a header of the connection (such as the session key "authKey").
    static void setRemoteCredentials(const rt::Value& values);
    static void call(const std::string& serviceName, rt::Array parameters = {},
                     PendingCall::Callback onResult = {}, PendingCall::Callback onError = {},
                     rt::Value options = {});

    // The login layer tells the channel that a fresh session key is stored.
    static void sessionRenewed();

    template <class... A>
    static void traceDebug(const A&... values) {
        if (debugOutput_) {
            debugOutput_(rt::Array{rt::Value(values)...});
        }
    }
    template <class... A>
    static void traceError(const A&... values) {
        if (errorOutput_) {
            errorOutput_(rt::Array{rt::Value(values)...});
        }
    }
    static void setDebugOutput(Output output) { debugOutput_ = std::move(output); }
    static void setErrorOutput(Output output) { errorOutput_ = std::move(output); }

    static rt::Signal<const std::shared_ptr<PendingCall>&>& onExecute();
    static rt::Signal<const RemoteEvent&>& onResult();
    static rt::Signal<const RemoteEvent&>& onError();
    static rt::Signal<const RemoteEvent&>& onTimeout();

    static RemotingConnection* connection();
    static const std::string& gateway();
    // True when the session key may travel to that address: its origin is the configured
    // gateway's or the HTTP service's.
    static bool carriesSessionKey(const std::string& url);
    static double defaultTimeout();
    static double defaultMaxRetry();
    static double maxConcurrentCalls();
    static const std::vector<std::shared_ptr<PendingCall>>& currentCalls();
    static const std::deque<std::shared_ptr<PendingCall>>& waitingCalls();

    // The draw of the simulated lag, a number in [0, 1); tests install a fixed one.
    static void setRandom(std::function<double()> random);
    // Back to the state of a fresh run: no connection, no calls, no listeners (tests).
    static void reset();

    // For the calls themselves.
    static bool renewalPending();
    // The key the pending re-login replaces.
    static const std::string& renewalKey();
    // A login under way that replaces the stored key: calls that would carry that key wait
    // for the new one rather than fail with it (at most for a re-login's window).
    static void renewalStarted();
    // Dispatched by sessionRenewed: a call waiting for a fresh key goes again at once.
    static rt::Signal<>& onSessionRenewed();
    // An expired session key: starts one re-login for every call that meets it with the same
    // key; `attemptKey` is the key the failed attempt carried.
    static void sessionExpired(const std::string& attemptKey);
    static double drawRandom();
    static void reportFailure(const std::string& tag);

  private:
    static void checkQueue();
    static void onCallEvent(const RemoteEvent& event);

    static Output debugOutput_;
    static Output errorOutput_;
};

}  // namespace velto
