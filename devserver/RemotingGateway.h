#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

#include "RemotingCall.h"
#include "RemotingOutcome.h"

namespace devserver {

class DevState;

// The remoting gateway: AMF packets POSTed to one address, each message a call
// "QBELL_SVC.<method>" dispatched to its handler, each answered in the reply packet by
// "/N/onResult" or "/N/onStatus". Calls that need a session are refused with fault code
// "40002" unless the packet's authKey header names a known session. Add methods before the
// server starts.
class RemotingGateway {
  public:
    using Handler = std::function<RemotingOutcome(const RemotingCall&)>;

    static constexpr std::string_view SERVICE = "QBELL_SVC.";
    static constexpr std::string_view PATH = "/gateway";

    explicit RemotingGateway(DevState& state) : state_(state) {}

    void add(std::string method, Handler handler, bool needsSession = true);
    // One request body to one reply body; false (and no reply) when the body is no AMF packet.
    bool handle(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& reply);
    void install(httplib::Server& server);

  private:
    struct Method {
        Handler handler;
        bool needsSession;
    };
    RemotingOutcome dispatch(const rt::amf::RemotingMessage& message,
                             const rt::amf::RemotingEnvelope& packet);

    DevState& state_;
    std::map<std::string, Method, std::less<>> methods_;
};

}  // namespace devserver
