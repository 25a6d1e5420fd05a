#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// What an HTTP error callback receives: the reason, and the channel's, the server's or the
// transport's code.
struct CallError {
    std::optional<std::string> msg;
    int code = 0;

    // {msg, code}, msg null when there is none.
    rt::Value toValue() const {
        return rt::Value::object(
            {{"msg", msg ? rt::Value(*msg) : rt::Value::null()}, {"code", code}});
    }

    // The channel's own codes; time-outs and exhausted retries give 0.
    static constexpr int NOT_FOUND = 404;
    static constexpr int URL_EMPTY = 10005;
    static constexpr int QUEUE_FULL = 10006;
    static constexpr int ALREADY_CALLED = 10007;
    static constexpr int UNKNOWN_LOADER = 10008;
};

}  // namespace velto
