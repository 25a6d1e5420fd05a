#include "platform/store/PersistentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

std::string& folderOverride() {
    static std::string f;
    return f;
}

// Names come from code, but they become one path segment, so anything that could leave the
// folder is replaced.
std::string safeSegment(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
    }
    if (out.empty() || out[0] == '.') {
        out.insert(0, "_");
    }
    return out;
}

std::string errnoText() {
    return std::strerror(errno);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string PersistentStore::dataFolder() {
    if (!folderOverride().empty()) {
        return folderOverride();
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share";
    }
    return fs::temp_directory_path().string();
}

void PersistentStore::setDataFolder(std::string folder) {
    folderOverride() = std::move(folder);
}

PersistentStore::PersistentStore(const std::string& subfolder, const std::string& name)
    : data_(Object{}) {
    folder_ = dataFolder() + "/" + safeSegment(subfolder);
    path_ = folder_ + "/" + safeSegment(name) + ".json";
    load();
}

void PersistentStore::load() {
    std::error_code ec;
    // Temp files are writes that never reached their rename: the store file still holds the
    // write before them.
    if (fs::is_directory(folder_, ec)) {
        std::string prefix = fs::path(path_).filename().string() + ".tmp";
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                fs::remove(entry.path(), ec);
            }
        }
    }
    if (!fs::exists(path_, ec)) {
        return;
    }
    auto size = fs::file_size(path_, ec);
    if (ec || size > MAX_FILE_SIZE) {
        setAside(ec ? "unreadable" : "too large");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        setAside("unreadable");
        return;
    }
    std::optional<Value> parsed = Value::parseJson(text.str());
    if (!parsed || !parsed->isObject()) {
        setAside("damaged");
        return;
    }
    data_ = std::move(*parsed);
}

void PersistentStore::setAside(const std::string& why) {
    std::string target =
        path_ + ".damaged-" + std::to_string(static_cast<long long>(Clock::current().now()));
    std::error_code ec;
    fs::rename(path_, target, ec);
    if (ec) {
        Diagnostics::error("[PersistentStore] " + why + " store " + path_ +
                           " could not be set aside: " + ec.message());
        return;
    }
    setAside_ = target;
    Diagnostics::error("[PersistentStore] " + why + " store " + path_ + " set aside as " + target +
                       "; starting empty");
}

void PersistentStore::clear() {
    data_ = Value(Object{});
}

bool PersistentStore::flush() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        Diagnostics::error("[PersistentStore] cannot create " + folder_ + ": " + ec.message());
        return false;
    }
    ::chmod(folder_.c_str(), 0700);
    std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Diagnostics::error("[PersistentStore] cannot write " + tmp + ": " + errnoText());
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = writeAll(fd, data_.toJson()) && ::fsync(fd) == 0;
    std::string why = ok ? "" : errnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errnoText();
    }
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        why = errnoText();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        Diagnostics::error("[PersistentStore] cannot write " + path_ + ": " + why);
        return false;
    }
    syncFolder(folder_);
    return true;
}

}  // namespace rt
