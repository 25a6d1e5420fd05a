#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/amf/RemotingHeader.h"
#include "platform/core/Value.h"
#include "platform/net/HttpTransport.h"

namespace velto {

// The connection to a remoting gateway: each call is one AMF packet POSTed through the HTTP
// transport, carrying the connection's headers, and its reply goes back to the call's responder.
class RemotingConnection {
  public:
    // Where the reply of one call goes. `status` receives a fault of the service, or a status
    // record of the connection ({level: "error", code: "NetConnection.Call.Failed", ...}) when
    // the call could not be carried.
    struct Responder {
        std::function<void(const rt::Value&)> result;
        std::function<void(const rt::Value&)> status;
    };

    RemotingConnection() = default;
    ~RemotingConnection();
    RemotingConnection(const RemotingConnection&) = delete;
    RemotingConnection& operator=(const RemotingConnection&) = delete;

    // HTTP keeps no session: connecting sets the gateway address for the next calls.
    void connect(std::string gateway);
    const std::string& gateway() const { return gateway_; }
    // Sets a header of every later packet; a header set again replaces its value.
    void addHeader(const std::string& name, bool mustUnderstand, rt::Value value);
    void removeHeader(const std::string& name);
    // Sends "Service.method" with its arguments. The reply reaches the responder later, never
    // from inside `call`, unless the responder has gone by then. A call that cannot be sent
    // returns the reason and is not sent.
    std::optional<std::string> call(const std::string& command,
                                    const std::shared_ptr<Responder>& responder,
                                    const rt::Array& arguments);
    // Drops every call under way; their responders hear nothing.
    void close();

    // Upper bound of one exchange; the caller's own time-out is normally much shorter.
    static constexpr double TRANSPORT_TIMEOUT_MS = 120000;
    // What the values of any reply may hold once decoded, however small its packet.
    static constexpr std::size_t MIN_DECODE_ROOM = std::size_t{16} << 20;

  private:
    void onReply(std::uint64_t handle, const std::string& responseUri,
                 const rt::HttpResponse& response);

    std::string gateway_;
    std::vector<rt::amf::RemotingHeader> headers_;
    std::uint32_t nextResponse_ = 1;
    struct InFlight {
        rt::HttpTransport::Handle transport = 0;
        std::weak_ptr<Responder> responder;
    };
    std::unordered_map<std::uint64_t, InFlight> inFlight_;
    std::uint64_t nextId_ = 1;
    // Replies check this so that a connection destroyed before its replies arrive is not used.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto
