/*
 * Serves audio extracts in delayed pieces and their spectrum files in one go, and records the
 * failures that clients report. Both file routes accept only digits as an id before
 * StaticFiles::resolve turns the name into a path, and both load the file into memory before they
 * answer. The delay between pieces comes from DevState, where the control endpoint sets it.
 */
#include "services/ExtractArea.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "DevServer.h"
#include "StaticFiles.h"

namespace devserver {

namespace {

// Null means that the file could not be opened, which the routes answer with 404; an empty file
// gives an empty string. The pointer is shared because the streaming callback still needs the
// bytes after the handler has returned.
std::shared_ptr<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    return std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>());
}

// Extract ids are numbers: nothing else reaches the file system.
bool plainId(const std::string& id) {
    // At most 11 digits, the same limit as in the pattern of the audio route.
    return !id.empty() && id.size() < 12 && id.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

void ExtractArea::install(DevServer& server) {
    DevState& state = server.state();

    server.http().Get(R"(/extracts/(\d{1,11})\.(mp3|m4a))", [&state](const httplib::Request& req,
                                                                     httplib::Response& res) {
        std::string name = req.matches[1].str() + "." + req.matches[2].str();
        auto file = StaticFiles::resolve(state.dataDir() / "extracts", name);
        auto body = file ? readWhole(*file) : nullptr;
        if (!body) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // Read once for each download and captured, so a new delay applies from the next request
        // on.
        int delay = state.extractDelayMs();
        const char* type = req.matches[2].str() == "mp3" ? "audio/mpeg" : "audio/mp4";
        // In pieces, as a long download would arrive.
        res.set_content_provider(
            body->size(), type,
            [body, delay](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The wait comes before each piece, the first one included: a file of 10 pieces
                // with a delay of 50 takes at least half a second.
                if (delay > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                }
                // The callback runs again with a higher offset until all bytes are sent. 10000
                // bytes go out as 4096, 4096 and 1808.
                std::size_t n = std::min<std::size_t>(length, PIECE_BYTES);
                return sink.write(body->data() + offset, n);
            });
    });

    server.http().Get(
        "/getmusic/getSpectrum", [&state](const httplib::Request& req, httplib::Response& res) {
            std::string id = req.get_param_value("extractId");
            // Here the id is a query parameter, which no route pattern has filtered, so it is
            // checked before a file name is made from it.
            auto file = plainId(id)
                            ? StaticFiles::resolve(state.dataDir() / "extracts", id + ".spectrum")
                            : std::nullopt;
            auto body = file ? readWhole(*file) : nullptr;
            if (!body) {
                res.status = 404;
                res.set_content("no spectrum", "text/plain");
                return;
            }
            res.set_content(*body, "application/octet-stream");
        });

    server.jsonService().add(
        "getmusic/setExtractError",
        [](const JsonRequest& req) {
            // The report is filed under the user of the session; a user id among the parameters is
            // not read.
            if (!req.userId) {
                return JsonReply::failure("USER_MISMATCH", 403);
            }
            rt::Value report = rt::Value::object({{"userId", *req.userId}});
            for (const char* key : {"extractId", "error", "url", "platform", "mode", "version"}) {
                // Reports are kept for tests to read; long fields are cut.
                report.set(key, req.param(key).substr(0, 512));
            }
            req.state.addExtractError(report);
            return JsonReply::ok(rt::Value::object({{"success", true}}));
        },
        true);
}

}  // namespace devserver
