/*
 * Bundles a call's outcome with the call itself, which the event keeps alive through shared
 * ownership.
 */
#include "remoting/events/RemoteEvent.h"

namespace velto {

RemoteEvent::RemoteEvent(std::string type, std::shared_ptr<PendingCall> call, rt::Value data,
                         std::optional<RemoteError> error)
    : type_(std::move(type)),
      call_(std::move(call)),
      data_(std::move(data)),
      error_(std::move(error)) {}

std::string RemoteEvent::toString() const {
    // Meant for reading: the type is inserted unescaped, and a missing error prints as null.
    return "[RemoteEvent type=\"" + type_ + "\" data=" + data_.toJson() +
           " error=" + (error_ ? error_->toJson() : std::string("null")) + "]";
}

}  // namespace velto
