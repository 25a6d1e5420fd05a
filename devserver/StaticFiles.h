#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <httplib.h>

namespace devserver {

class DevState;

// The data folder over HTTP: "/data/<path>", and "/static/swf/data/<path>" for the mobile
// shells, which read their text files below STATIC_URL + "swf/".
class StaticFiles {
  public:
    static constexpr std::string_view PREFIX = "/data/";
    static constexpr std::string_view MOBILE_PREFIX = "/static/swf/data/";

    // The file a relative path names inside `root`, or nothing when the path is not plainly
    // inside it (a "..", "." or empty segment, a backslash or NUL, an absolute path, or a
    // symbolic link leading out) or names no regular file.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& root,
                                                        std::string_view relative);
    static void install(httplib::Server& server, DevState& state);
};

}  // namespace devserver
