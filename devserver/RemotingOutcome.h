#pragma once

#include <string>

#include "platform/core/Value.h"

namespace devserver {

// A remoting handler's answer: a result (onResult) or a fault (onStatus).
struct RemotingOutcome {
    rt::Value value;
    bool fault = false;

    static RemotingOutcome result(rt::Value value) { return {std::move(value), false}; }
    // A status record readable both ways gateways write them.
    static RemotingOutcome failure(const std::string& code, const std::string& message) {
        return {rt::Value::object({{"faultCode", code},
                                   {"faultString", message},
                                   {"faultDetail", ""},
                                   {"code", code},
                                   {"description", message},
                                   {"level", "error"}}),
                true};
    }
};

}  // namespace devserver
