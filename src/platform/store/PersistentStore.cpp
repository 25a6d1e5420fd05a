#include "platform/store/PersistentStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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
    out.reserve(name.size() + 1);
    // A leading underscore where the name is empty or starts with a dot: never "." or "..".
    if (name.empty() || name[0] == '.') {
        out += '_';
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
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

// A temp file nobody writes any more: a writer holds its lock from creation to rename.
void removeIfAbandoned(const fs::path& tmp) {
    int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return;
    }
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::stat(tmp.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
        ::unlink(tmp.c_str());
    }
    ::close(fd);
}

// A new temp file of this process, locked; -1 when none could be made.
int openLockedTemp(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 8; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        struct stat st {};
        // Another instance may have taken the file for abandoned before the lock was held.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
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
    // Unlocked temp files are writes that never reached their rename: the store file still
    // holds the write before them. A locked one is another running instance's write, kept.
    if (fs::is_directory(folder_, ec)) {
        std::string prefix = fs::path(path_).filename().string() + ".tmp";
        std::vector<fs::path> leftovers;
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                leftovers.push_back(entry.path());
            }
        }
        for (const auto& tmp : leftovers) {
            removeIfAbandoned(tmp);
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
    std::string base =
        path_ + ".damaged-" + std::to_string(static_cast<long long>(Clock::current().now()));
    // A name already taken (another file set aside in the same millisecond) is never replaced.
    std::string target;
    int err = EEXIST;
    for (int n = 0; n < 100 && err == EEXIST; ++n) {
        target = n == 0 ? base : base + "-" + std::to_string(n);
        err = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0
                  ? 0
                  : errno;
    }
    if (err != 0) {
        Diagnostics::error("[PersistentStore] " + why + " store " + path_ +
                           " could not be set aside: " + std::strerror(err));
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
    std::string tmp;
    int fd = openLockedTemp(path_, tmp);
    if (fd < 0) {
        Diagnostics::error("[PersistentStore] cannot write " + tmp + ": " + errnoText());
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = writeAll(fd, data_.toJson()) && ::fsync(fd) == 0;
    std::string why = ok ? "" : errnoText();
    // The lock is held until the rename, so no other instance takes the file for abandoned.
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        why = errnoText();
    }
    if (::close(fd) != 0 && ok) {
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
