/*
 * Routes each registered call to its handler, after resolving the session key to a user, and sends
 * the reply as JSON.
 */
#include "JsonService.h"

#include <chrono>
#include <thread>

#include "DevState.h"

namespace devserver {

// To be called before install, which makes routes only for the calls present then.
void JsonService::add(std::string name, Handler handler, bool needsSession) {
    calls_.push_back({std::move(name), std::move(handler), needsSession});
}

// A key in the parameters counts for GET alone; a POST must send the header. Without a key the
// result is empty.
std::string JsonService::sessionKey(const httplib::Request& request) {
    if (request.has_header("authKey")) {
        return request.get_header_value("authKey");
    }
    if (request.method == "GET" && request.has_param("authKey")) {
        return request.get_param_value("authKey");
    }
    return {};
}

void JsonService::install(httplib::Server& server, BaseUrl baseUrl) {
    for (const auto& call : calls_) {
        // The call and baseUrl are copied but `this` is not, so the service must outlive the
        // server's routes.
        auto serveIt = [this, call, baseUrl](const httplib::Request& req, httplib::Response& res) {
            serve(call, req, res, baseUrl);
        };
        server.Get("/" + call.name, serveIt);
        server.Post("/" + call.name, serveIt);
    }
}

void JsonService::serve(const Call& call, const httplib::Request& request,
                        httplib::Response& response, const BaseUrl& baseUrl) {
    if (int ms = state_.slowMs(); ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    JsonRequest jr{request, state_, baseUrl(request), state_.sessionUser(sessionKey(request))};
    // Without a known user the handler does not run, and the failure goes out with status 200.
    JsonReply reply = call.needsSession && !jr.userId
                          ? JsonReply::failure("authKey expired", JsonReply::EXPIRED_KEY)
                          : call.handler(jr);
    response.status = reply.status;
    response.set_content(reply.body.toJson(), "application/json");
}

}  // namespace devserver
