/*
 * Registers two JSON calls that both refuse a request unless its userId parameter equals the user
 * of its session. One answers with the users who hold sessions, less the caller and an exclusion
 * list; the other writes a notification record into the shared DevState. Both read their
 * comma-separated ids through idList, so order and repeats in the request are lost.
 */
#include "services/PrivateGameArea.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "DevServer.h"

namespace devserver {

namespace {
constexpr std::size_t MAX_IDS = 200;

// The handlers dereference req.userId with no test of their own, so this check has to come first
// in each.
bool ownsUserId(const JsonRequest& req) {
    double claimed = std::atof(req.param("userId").c_str());
    return req.userId && claimed == *req.userId;
}

// "12,15,18" as numbers; anything else in the list is dropped.
std::set<double> idList(const std::string& text) {
    // The set sorts and drops repeats: "18,12,12" gives 12 and 18.
    std::set<double> out;
    std::stringstream in(text);
    std::string item;
    // The limit counts distinct ids kept, so dropped items do not use it up.
    while (std::getline(in, item, ',') && out.size() < MAX_IDS) {
        char* end = nullptr;
        double id = std::strtod(item.c_str(), &end);
        // strtod must consume the whole item, so "15x" is dropped, as are empty items, zero,
        // negatives and NaN.
        if (end && *end == '\0' && !item.empty() && id > 0) {
            out.insert(id);
        }
    }
    return out;
}
}  // namespace

void PrivateGameArea::install(DevServer& server) {
    DevState& state = server.state();
    server.jsonService().add(
        "getNotifyUserList",
        [&state](const JsonRequest& req) {
            if (!ownsUserId(req)) {
                return JsonReply::failure("the session key does not belong to this user", 403);
            }
            std::set<double> except = idList(req.param("exceptList"));
            rt::Value ids = rt::Value::array();
            for (double uid : state.sessionUsers()) {
                if (uid != *req.userId && !except.count(uid)) {
                    ids.push(uid);
                }
            }
            return JsonReply::ok(ids);
        },
        true);
    server.jsonService().add(
        "notifyPrivateGame",
        [&state](const JsonRequest& req) {
            if (!ownsUserId(req)) {
                return JsonReply::failure("the session key does not belong to this user", 403);
            }
            rt::Value picked = rt::Value::array();
            for (double uid : idList(req.param("userList"))) {
                picked.push(uid);
            }
            state.addPrivateNotification(rt::Value::object({{"userId", *req.userId},
                                                            {"nsid", req.param("nsid")},
                                                            {"url", req.param("url")},
                                                            {"userList", picked}}));
            return JsonReply::ok(rt::Value::object({{"ok", true}}));
        },
        true);
}

}  // namespace devserver
