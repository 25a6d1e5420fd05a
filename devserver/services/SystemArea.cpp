/*
 * Answers three probes without using stored state: a JSON ping that echoes a number, a remoting
 * ping that echoes its arguments with the caller's id, and a clock reading in milliseconds since
 * the epoch.
 */
#include "services/SystemArea.h"

#include <chrono>

#include "DevServer.h"

namespace devserver {

void SystemArea::install(DevServer& server) {
    // The client reads back the very time it sent, as a bare JSON number.
    server.jsonService().add("ping", [](const JsonRequest& req) {
        std::string time = req.param("time");
        double n = rt::Value::stringToNumber(time);
        // Empty text is tested apart from NaN, so a missing time is refused whatever number the
        // conversion makes of it.
        if (time.empty() || std::isnan(n)) {
            return JsonReply::failure("missing time", 400);
        }
        return JsonReply::ok(rt::Value(n));
    });
    server.gateway().add("ping", [](const RemotingCall& call) {
        return RemotingOutcome::result(rt::Value::object(
            {{"pong", true}, {"userId", *call.userId}, {"args", rt::Value(call.args)}}));
    });
    server.gateway().add(
        "getServerTime",
        [](const RemotingCall&) {
            auto now = std::chrono::system_clock::now().time_since_epoch();
            return RemotingOutcome::result(rt::Value::date(static_cast<double>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now).count())));
        },
        false);
}

}  // namespace devserver
