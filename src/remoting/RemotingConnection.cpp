/*
 * Carries each call as one HTTP POST and routes its reply to the caller's responder. `call`
 * encodes the packet under a fresh response address and records the call in `inFlight_`; `onReply`
 * takes that record out, decodes the body and picks `result` or `status`. A reply without a record
 * is dropped, which is how `close` silences the calls it cancels.
 */
#include "remoting/RemotingConnection.h"

#include <algorithm>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/net/Url.h"

namespace velto {

namespace {

rt::Value statusRecord(const std::string& code, const std::string& description) {
    return rt::Value::object({{"level", "error"}, {"code", code}, {"description", description}});
}

}  // namespace

RemotingConnection::~RemotingConnection() {
    // Cancels while the members still exist; the flag then stops a reply callback that outlives
    // the object, since each holds only a weak reference to it.
    close();
    *alive_ = false;
}

void RemotingConnection::connect(std::string gateway) {
    gateway_ = std::move(gateway);
}

void RemotingConnection::addHeader(const std::string& name, bool mustUnderstand, rt::Value value) {
    // A name occurs at most once. The packet is encoded inside `call`, so a change here does not
    // touch requests already sent.
    for (auto& h : headers_) {
        if (h.name == name) {
            h.mustUnderstand = mustUnderstand;
            h.value = std::move(value);
            return;
        }
    }
    headers_.push_back({name, mustUnderstand, std::move(value)});
}

void RemotingConnection::removeHeader(const std::string& name) {
    std::erase_if(headers_, [&name](const rt::amf::RemotingHeader& h) { return h.name == name; });
}

std::optional<std::string> RemotingConnection::call(const std::string& command,
                                                    const std::shared_ptr<Responder>& responder,
                                                    const rt::Array& arguments) {
    if (!rt::Url::isHttp(gateway_)) {
        return "the gateway is no http or https address";
    }
    std::string responseUri = "/" + std::to_string(nextResponse_++);
    auto envelope = rt::amf::RemotingEnvelope::request(command, responseUri, arguments, headers_);
    std::vector<std::uint8_t> bytes = envelope.encode();

    rt::HttpRequest request;
    request.method = rt::HttpRequest::Method::POST;
    request.url = gateway_;
    request.body.assign(bytes.begin(), bytes.end());
    request.contentType = std::string(rt::amf::RemotingEnvelope::CONTENT_TYPE);
    request.timeoutMs = TRANSPORT_TIMEOUT_MS;

    const std::uint64_t id = nextId_++;
    // The record must exist before the send, because `onReply` ignores an unknown id. It holds the
    // responder weakly, so the caller has to keep it alive until the reply.
    inFlight_[id].responder = responder;
    std::weak_ptr<bool> alive = alive_;
    auto handle = rt::HttpTransport::current().send(
        std::move(request), [this, alive, id, responseUri](const rt::HttpResponse& r) {
            auto a = alive.lock();
            if (a && *a) {
                onReply(id, responseUri, r);
            }
        });
    // Looked up again, so the handle is stored only if the record is still there after the send.
    auto it = inFlight_.find(id);
    if (it != inFlight_.end()) {
        it->second.transport = handle;
    }
    return std::nullopt;
}

void RemotingConnection::close() {
    // The table is emptied before the cancelling starts, so a callback run by a cancel finds no
    // record.
    auto calls = std::move(inFlight_);
    inFlight_.clear();
    for (auto& [id, call] : calls) {
        rt::HttpTransport::current().cancel(call.transport);
    }
}

void RemotingConnection::onReply(std::uint64_t id, const std::string& responseUri,
                                 const rt::HttpResponse& response) {
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) {
        return;
    }
    // The local reference keeps the responder alive during its callback. The record goes first, so
    // a callback may call or close this connection again.
    std::shared_ptr<Responder> responder = it->second.responder.lock();
    inFlight_.erase(it);
    if (!responder) {
        return;
    }
    auto status = [&](const rt::Value& record) {
        if (responder->status) {
            responder->status(record);
        }
    };
    if (!response.ok()) {
        if (response.securityError) {
            status(rt::Value::object({{"type", "securityError"},
                                      {"text", response.error},
                                      {"errorID", response.errorId}}));
        } else {
            status(statusRecord("NetConnection.Call.Failed", response.error));
        }
        return;
    }
    // A reply can arrive and still be a failure: status 500 becomes a record with the description
    // "HTTP 500".
    if (response.status < 200 || response.status > 299) {
        status(
            statusRecord("NetConnection.Call.Failed", "HTTP " + std::to_string(response.status)));
        return;
    }
    // The packet and its values together hold about twice its size at most: references in a
    // small packet could otherwise make values many times larger. Small replies have room.
    rt::amf::DecodeLimits limits;
    // A body of 40 MiB gets 50 MiB of room; one of 4 MiB would get 5 MiB, so the 16 MiB floor
    // applies.
    limits.maxMemory = std::max(response.body.size() + response.body.size() / 4, MIN_DECODE_ROOM);
    auto decoded = rt::amf::RemotingEnvelope::decode(
        reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size(), limits);
    if (!decoded) {
        status(statusRecord("NetConnection.Call.BadVersion", decoded.error()));
        return;
    }
    const rt::amf::RemotingMessage* reply = decoded->replyTo(responseUri);
    if (!reply) {
        status(statusRecord("NetConnection.Call.BadVersion", "no reply to " + responseUri));
        return;
    }
    // A fault's body is passed on unchanged; a result without a `result` callback is dropped.
    if (reply->isStatus()) {
        status(reply->body);
    } else if (responder->result) {
        responder->result(reply->body);
    }
}

}  // namespace velto
