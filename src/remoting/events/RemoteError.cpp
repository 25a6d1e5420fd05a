/*
 * Wraps the cause of a failed call as a value and derives from it the code used in error reports.
 */
#include "remoting/events/RemoteError.h"

namespace velto {

RemoteError RemoteError::timeout() {
    return RemoteError(rt::Value::object({{"code", "timeout"}}));
}

RemoteError RemoteError::fromFault(const rt::Value& fault) {
    const rt::Value& text = fault["faultString"];
    // A fault with the text "expired" becomes {code: "expired"}; its other members are dropped.
    if (!text.isNullish() && !text.toString().empty()) {
        return RemoteError(rt::Value::object({{"code", text.toString()}}));
    }
    return RemoteError(fault);
}

std::string RemoteError::reportCode() const {
    if (value_.isNullish()) {
        return "error";
    }
    // A null `code` falls through to the whole value.
    if (value_.isObject() && value_.has("code") && !value_["code"].isNullish()) {
        return value_["code"].toString();
    }
    return value_.toString();
}

}  // namespace velto
