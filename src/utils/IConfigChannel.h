#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The one HTTP request the configuration makes, through the HTTP channel of the layer above:
// a form POST whose JSON reply arrives decoded, or an error code and message.
class IConfigChannel {
  public:
    using OnReply = std::function<void(const rt::Value& reply)>;
    using OnError = std::function<void(int code, const std::string& msg)>;

    // The code given when no channel is installed: the channel's own "missing address" code.
    static constexpr int NO_CHANNEL = 10005;

    virtual ~IConfigChannel() = default;

    virtual void post(const std::string& url, const rt::Value& vars, OnReply onReply,
                      OnError onError) = 0;
};

// No channel: the error comes back at once.
class NullConfigChannel : public IConfigChannel {
  public:
    void post(const std::string&, const rt::Value&, OnReply, OnError onError) override {
        if (onError) {
            onError(NO_CHANNEL, "no HTTP channel");
        }
    }
};

using ConfigChannel = ServiceSlot<IConfigChannel, NullConfigChannel>;

}  // namespace velto
