#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The application's queue of HTTP calls, as this layer's own requests use it (the network
// test's pings, the traffic probes): remoting's CallManager, which this layer cannot name.
class IHttpCalls {
  public:
    // The reply, and the ms from sending the attempt to its reply.
    using OnReply = std::function<void(const rt::Value& result, double totalTime)>;
    // The failure's message (none when it has none) and code.
    using OnError = std::function<void(const std::optional<std::string>& msg, int code)>;

    virtual ~IHttpCalls() = default;
    // A relative address is taken under the queue's base address.
    virtual void get(const std::string& url, const rt::Value& params, OnReply onReply,
                     OnError onError, const rt::Value& options = {}) = 0;
    virtual void post(const std::string& url, const rt::Value& params, OnReply onReply,
                      OnError onError, const rt::Value& options = {}) = 0;
    // Creates the named pool of loaders if needed and grows it to `count`.
    virtual void addDedicatedLoader(const std::string& name, int count) = 0;
};

// Sends nothing and answers nothing.
class NullHttpCalls : public IHttpCalls {
  public:
    void get(const std::string&, const rt::Value&, OnReply, OnError, const rt::Value&) override {}
    void post(const std::string&, const rt::Value&, OnReply, OnError, const rt::Value&) override {}
    void addDedicatedLoader(const std::string&, int) override {}
};

using HttpCalls = ServiceSlot<IHttpCalls, NullHttpCalls>;

}  // namespace velto
