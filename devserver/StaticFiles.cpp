/*
 * Serves the data folder by GET under two URL prefixes that lead to the same files. The handler
 * strips its prefix and calls resolve(), which checks the path as text with plainSegments() before
 * it touches the disk. The file found is read whole into memory and sent with a type chosen by its
 * extension.
 */
#include "StaticFiles.h"

#include <fstream>
#include <iterator>
#include <string>

#include "DevState.h"

namespace devserver {

namespace {

const char* contentType(const std::filesystem::path& file) {
    // The comparison is case-sensitive, so "a.PNG" goes out as application/octet-stream.
    auto ext = file.extension().string();
    if (ext == ".xml" || ext == ".dae") {
        return "application/xml";
    }
    if (ext == ".json") {
        return "application/json";
    }
    if (ext == ".txt") {
        return "text/plain; charset=utf-8";
    }
    if (ext == ".png") {
        return "image/png";
    }
    if (ext == ".jpg" || ext == ".jpeg") {
        return "image/jpeg";
    }
    if (ext == ".mp3") {
        return "audio/mpeg";
    }
    if (ext == ".m4a") {
        return "audio/mp4";
    }
    if (ext == ".zip") {
        return "application/zip";
    }
    return "application/octet-stream";
}

bool plainSegments(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    // The <= lets the loop see the empty segment after a trailing slash: for "a/" the second round
    // starts at 2, the path's size, and refuses it.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view seg = path.substr(start, end - start);
        // The set's length is spelled out because it contains a NUL, where a plain C string would
        // end.
        if (seg.empty() || seg == "." || seg == ".." ||
            seg.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> StaticFiles::resolve(const std::filesystem::path& root,
                                                          std::string_view relative) {
    if (!plainSegments(relative)) {
        return std::nullopt;
    }
    std::error_code ec;
    auto base = std::filesystem::canonical(root, ec);
    if (ec) {
        return std::nullopt;
    }
    // canonical() fails for a path that does not exist, so a missing file leaves here as well.
    auto file = std::filesystem::canonical(base / std::filesystem::path(relative), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    // Links are followed by canonical(): the target must still lie inside the folder.
    auto rel = file.lexically_relative(base);
    // The comparison goes by path elements, not characters: from /srv/data, the sibling
    // /srv/data2/x is "../data2/x" and is refused, though the strings share a prefix.
    if (rel.empty() || *rel.begin() == "..") {
        return std::nullopt;
    }
    return file;
}

void StaticFiles::install(httplib::Server& server, DevState& state) {
    // The handlers hold `state` by reference, so it has to outlive the server.
    auto serve = [&state](std::string_view prefix) {
        return [&state, prefix](const httplib::Request& req, httplib::Response& res) {
            std::string_view path = req.path;
            auto file = StaticFiles::resolve(state.dataDir(), path.substr(prefix.size()));
            if (!file) {
                // Only a path refused as text gets 403. A link leading out of the folder answers
                // 404, just like a missing file.
                res.status = plainSegments(path.substr(prefix.size())) ? 404 : 403;
                res.set_content(res.status == 404 ? "not found" : "refused", "text/plain");
                return;
            }
            std::ifstream in(*file, std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            res.set_content(std::move(body), contentType(*file));
        };
    };
    // The pattern guarantees that the path begins with the prefix, so the handler's substr()
    // cannot go out of range.
    server.Get(std::string(PREFIX) + ".*", serve(PREFIX));
    server.Get(std::string(MOBILE_PREFIX) + ".*", serve(MOBILE_PREFIX));
}

}  // namespace devserver
