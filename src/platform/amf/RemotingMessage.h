#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace rt::amf {

// One message of a remoting packet: a call ("Service.method", response "/1", the argument list
// as an array) or a reply (target "/1/onResult" or "/1/onStatus", response "null").
struct RemotingMessage {
    static constexpr std::string_view ON_RESULT = "/onResult";
    static constexpr std::string_view ON_STATUS = "/onStatus";

    std::string targetUri;
    std::string responseUri;
    rt::Value body;

    bool isResult() const { return endsWith(ON_RESULT); }
    bool isStatus() const { return endsWith(ON_STATUS); }
    bool isReply() const { return isResult() || isStatus(); }
    // The call a reply answers: "/1" for "/1/onResult"; "" for a message that is no reply.
    std::string callUri() const {
        return isReply() ? targetUri.substr(0, targetUri.size() - ON_RESULT.size()) : std::string();
    }

  private:
    bool endsWith(std::string_view suffix) const {
        return targetUri.size() >= suffix.size() &&
               std::string_view(targetUri).substr(targetUri.size() - suffix.size()) == suffix;
    }
};

}  // namespace rt::amf
