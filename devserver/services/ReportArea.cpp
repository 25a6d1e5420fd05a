/*
 * Takes uploads by two routes: a JSON call for ZIP reports and a plain HTTP POST for images. Each
 * route checks the body, fills an Upload with its description and size, and adds it to DevState
 * under its own kind, which reports() and images() later read back. Picture types that AvatarArea
 * stores must pass through it before the record is made.
 */
#include "services/ReportArea.h"

#include "DevServer.h"
#include "services/AvatarArea.h"

namespace devserver {

namespace {
constexpr const char* REPORTS = "report";
constexpr const char* IMAGES = "image";
}  // namespace

void ReportArea::install(DevServer& server) {
    DevState& state = server.state();
    server.jsonService().add("sendFlashLogs", [&state](const JsonRequest& req) {
        const std::string& body = req.http.body;
        // A ZIP archive starts with a local file header.
        if (req.http.method != "POST" || body.size() < 4 || body.compare(0, 4, "PK\x03\x04") != 0) {
            return JsonReply::failure("not a zip archive", 400);
        }
        Upload u;
        u.summary = req.param("ext");
        u.userId = req.param("userId");
        u.contentType = req.http.get_header_value("Content-Type");
        u.bytes = body.size();
        int id = state.addUpload(REPORTS, u, MAX_KEPT);
        return JsonReply::ok(rt::Value::object({{"id", id}, {"refund", "N"}}));
    });
    server.http().Post("/preview/upload", [&state](const httplib::Request& req,
                                                   httplib::Response& res) {
        std::string type = req.get_header_value("Content-Type");
        // Searching backwards from position 0 makes this a prefix test: "image/png" passes,
        // "text/image/" does not.
        if (req.body.empty() || type.rfind("image/", 0) != 0) {
            res.status = 400;
            res.set_content("{\"error\":\"not an image\",\"errorCode\":400}", "application/json");
            return;
        }
        // When storeUpload returns false, the handler leaves the response as it stands and records
        // nothing.
        if (AvatarArea::stores(req.get_param_value("type")) &&
            !AvatarArea::storeUpload(state, req, res)) {
            return;
        }
        Upload u;
        // The three parameters share one field, joined by commas; a missing one leaves an empty
        // piece, as in "a,,png".
        u.summary = req.get_param_value("type") + "," + req.get_param_value("name") + "," +
                    req.get_param_value("ext");
        u.userId = req.get_param_value("uid");
        u.contentType = type;
        u.bytes = req.body.size();
        int id = state.addUpload(IMAGES, u, MAX_KEPT);
        res.set_content("{\"id\":" + std::to_string(id) + "}", "application/json");
    });
}

std::vector<ReportArea::Upload> ReportArea::reports(const DevState& state) {
    return state.uploads(REPORTS);
}

std::vector<ReportArea::Upload> ReportArea::images(const DevState& state) {
    return state.uploads(IMAGES);
}

}  // namespace devserver
