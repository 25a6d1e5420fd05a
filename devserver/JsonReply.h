#pragma once

#include <string>

#include "platform/core/Value.h"

namespace devserver {

// What a handler of the HTTP/JSON service answers: a JSON value, or the service's failure reply.
struct JsonReply {
    rt::Value body;
    int status = 200;

    static constexpr int EXPIRED_KEY = 40002;

    static JsonReply ok(rt::Value body) { return {std::move(body), 200}; }
    // The failure reply {error, errorCode}.
    static JsonReply failure(std::string error, int code, int status = 200) {
        return {rt::Value::object({{"error", std::move(error)}, {"errorCode", code}}), status};
    }
};

}  // namespace devserver
