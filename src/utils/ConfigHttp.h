#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// The one HTTP request the configuration makes, as a function the HTTP channel installs at
// start-up: a form POST whose JSON reply arrives decoded, or an error code and message.
class ConfigHttp {
  public:
    using OnReply = std::function<void(const rt::Value& reply)>;
    using OnError = std::function<void(int code, const std::string& msg)>;
    using Post = std::function<void(const std::string& url, const rt::Value& vars, OnReply onReply,
                                    OnError onError)>;

    static void install(Post post);
    static bool installed();
    // Without an installed channel the error comes back at once.
    static void post(const std::string& url, const rt::Value& vars, OnReply onReply,
                     OnError onError);

    // The code given when no channel is installed: the channel's own "missing address" code.
    static constexpr int NO_CHANNEL = 10005;
};

}  // namespace velto
