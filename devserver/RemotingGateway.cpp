/*
 * Turns each POSTed packet into one reply packet. install() hooks the route up, handle() decodes
 * the body and walks its messages, and dispatch() finds and runs the method for a single message.
 * Every message gets its own outcome, so a call that faults leaves the others of its packet
 * untouched.
 */
#include "RemotingGateway.h"

#include <chrono>
#include <exception>
#include <thread>

#include "DevState.h"

namespace devserver {

// Adding a name a second time replaces both its handler and its session flag.
void RemotingGateway::add(std::string method, Handler handler, bool needsSession) {
    methods_[std::move(method)] = {std::move(handler), needsSession};
}

bool RemotingGateway::handle(const std::uint8_t* data, std::size_t size,
                             std::vector<std::uint8_t>& reply) {
    auto packet = rt::amf::RemotingEnvelope::decode(data, size);
    if (!packet) {
        return false;
    }
    rt::amf::RemotingEnvelope out;
    out.version = packet->version;
    // A header the receiver must understand and does not fails every call of the packet.
    std::string misunderstood;
    // authKey is exempt because dispatch() reads it. With several such headers, the last one is
    // named in the faults.
    for (const auto& h : packet->headers) {
        if (h.mustUnderstand && h.name != "authKey") {
            misunderstood = h.name;
        }
    }
    for (const auto& m : packet->messages) {
        RemotingOutcome outcome =
            misunderstood.empty()
                ? dispatch(m, *packet)
                : RemotingOutcome::failure("HEADER_NOT_UNDERSTOOD",
                                           "header " + misunderstood + " not understood");
        // reply() wraps its message in an envelope of its own, so only that message is moved over.
        // Replies keep the order of the calls.
        out.messages.push_back(
            rt::amf::RemotingEnvelope::reply(m.responseUri, outcome.value, outcome.fault)
                .messages.front());
    }
    reply = out.encode();
    return true;
}

RemotingOutcome RemotingGateway::dispatch(const rt::amf::RemotingMessage& message,
                                          const rt::amf::RemotingEnvelope& packet) {
    std::string_view target = message.targetUri;
    // A target without the prefix gets the same fault as an unknown name: "QBELL_SVC.ping" looks
    // up "ping", while a bare "ping" finds nothing.
    auto it = target.substr(0, SERVICE.size()) == SERVICE
                  ? methods_.find(target.substr(SERVICE.size()))
                  : methods_.end();
    if (it == methods_.end()) {
        return RemotingOutcome::failure("AMFPHP_INEXISTANT_METHOD",
                                        "method " + message.targetUri + " does not exist");
    }
    const auto* key = packet.header("authKey");
    // The user is looked up for methods without a session requirement too, so their handlers can
    // still see who calls.
    std::optional<double> user = state_.sessionUser(key ? key->value.toString() : std::string());
    if (it->second.needsSession && !user) {
        return RemotingOutcome::failure("40002", "authKey expired");
    }
    RemotingCall call{it->first, message.body.asArray(), user, state_, packet};
    try {
        return it->second.handler(call);
    } catch (const std::exception& e) {
        // A handler's std::exception ends here as a fault of this one call; otherwise it would
        // cost the whole packet its reply.
        return RemotingOutcome::failure("AMFPHP_RUNTIME_ERROR", e.what());
    }
}

void RemotingGateway::install(httplib::Server& server) {
    server.Post(std::string(PATH), [this](const httplib::Request& req, httplib::Response& res) {
        if (int ms = state_.slowMs(); ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        std::vector<std::uint8_t> reply;
        if (!handle(reinterpret_cast<const std::uint8_t*>(req.body.data()), req.body.size(),
                    reply)) {
            res.status = 400;
            res.set_content("not an AMF packet", "text/plain");
            return;
        }
        res.set_content(std::string(reply.begin(), reply.end()),
                        std::string(rt::amf::RemotingEnvelope::CONTENT_TYPE).c_str());
    });
}

}  // namespace devserver
