#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "remoting/events/RemoteError.h"

namespace velto {

class PendingCall;

// The outcome of one remoting call.
class RemoteEvent {
  public:
    static constexpr const char* RESULT = "RESULT";
    static constexpr const char* TIMEOUT = "TIMEOUT";
    static constexpr const char* ERROR = "ERROR";

    RemoteEvent(std::string type, std::shared_ptr<PendingCall> call, rt::Value data,
                std::optional<RemoteError> error = std::nullopt);

    const std::string& type() const { return type_; }
    const std::shared_ptr<PendingCall>& call() const { return call_; }
    // The service's answer, or for TIMEOUT and ERROR the RemoteError's value.
    const rt::Value& data() const { return data_; }
    // None for RESULT.
    const std::optional<RemoteError>& error() const { return error_; }
    std::string jsonData() const { return data_.toJson(); }
    std::string toString() const;

  private:
    std::string type_;
    std::shared_ptr<PendingCall> call_;
    rt::Value data_;
    std::optional<RemoteError> error_;
};

}  // namespace velto
