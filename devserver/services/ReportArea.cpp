#include "services/ReportArea.h"

#include <deque>
#include <mutex>

#include "DevServer.h"
#include "services/AvatarArea.h"

namespace devserver {

namespace {
struct Kept {
    std::mutex mutex;
    std::deque<ReportArea::Upload> reports;
    std::deque<ReportArea::Upload> images;
    int nextId = 1;
};

Kept& kept() {
    static Kept k;
    return k;
}

int keep(std::deque<ReportArea::Upload>& list, ReportArea::Upload upload) {
    auto& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    upload.id = k.nextId++;
    list.push_back(std::move(upload));
    while (list.size() > ReportArea::MAX_KEPT) {
        list.pop_front();
    }
    return list.back().id;
}
}  // namespace

void ReportArea::install(DevServer& server) {
    server.jsonService().add("sendFlashLogs", [](const JsonRequest& req) {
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
        int id = keep(kept().reports, std::move(u));
        return JsonReply::ok(rt::Value::object({{"id", id}, {"refund", "N"}}));
    });
    DevState& state = server.state();
    server.http().Post("/preview/upload", [&state](const httplib::Request& req,
                                                   httplib::Response& res) {
        std::string type = req.get_header_value("Content-Type");
        if (req.body.empty() || type.rfind("image/", 0) != 0) {
            res.status = 400;
            res.set_content("{\"error\":\"not an image\",\"errorCode\":400}", "application/json");
            return;
        }
        if (AvatarArea::stores(req.get_param_value("type")) &&
            !AvatarArea::storeUpload(state, req, res)) {
            return;
        }
        Upload u;
        u.summary = req.get_param_value("type") + "," + req.get_param_value("name") + "," +
                    req.get_param_value("ext");
        u.userId = req.get_param_value("uid");
        u.contentType = type;
        u.bytes = req.body.size();
        int id = keep(kept().images, std::move(u));
        res.set_content("{\"id\":" + std::to_string(id) + "}", "application/json");
    });
}

std::vector<ReportArea::Upload> ReportArea::reports() {
    std::lock_guard<std::mutex> lock(kept().mutex);
    return {kept().reports.begin(), kept().reports.end()};
}

std::vector<ReportArea::Upload> ReportArea::images() {
    std::lock_guard<std::mutex> lock(kept().mutex);
    return {kept().images.begin(), kept().images.end()};
}

void ReportArea::clear() {
    std::lock_guard<std::mutex> lock(kept().mutex);
    kept().reports.clear();
    kept().images.clear();
}

}  // namespace devserver
