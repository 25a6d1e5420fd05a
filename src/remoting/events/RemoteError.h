#pragma once

#include <string>

#include "platform/core/Value.h"

namespace velto {

// Why a remoting call failed: a fault of the service, a time-out or a failure of the connection.
class RemoteError {
  public:
    RemoteError() = default;
    explicit RemoteError(rt::Value value) : value_(std::move(value)) {}

    // {code: "timeout"}
    static RemoteError timeout();
    // {code: faultString} when the fault has a text, else the fault as the gateway sent it.
    static RemoteError fromFault(const rt::Value& fault);

    const rt::Value& value() const { return value_; }
    // The code for error reports: the `code` member as text, else the whole value as text,
    // "error" when there is nothing.
    std::string reportCode() const;
    std::string toJson() const { return value_.toJson(); }

  private:
    rt::Value value_;
};

}  // namespace velto
