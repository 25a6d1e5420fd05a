/*
 * Creates the state folder, takes an exclusive lock in it and, when asked, deletes the old
 * database, in that order, so that no files are removed while another server holds the folder. The
 * lock lasts as long as the open descriptor.
 */
#include "store/StateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace devserver {

StateFolder::StateFolder(std::filesystem::path dir, bool fresh) : dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        throw std::runtime_error("cannot create the state folder " + dir_.string() + ": " +
                                 ec.message());
    }
    // O_CLOEXEC keeps the descriptor out of programs started with exec, where an inherited copy
    // would go on holding the lock.
    lockFd_ = ::open((dir_ / "devserver.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        throw std::runtime_error("cannot open the lock of the state folder " + dir_.string());
    }
    // Two servers on one database would clear each other's test controls and mix their runs.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        throw std::runtime_error("another server uses the state folder " + dir_.string());
    }
    if (fresh) {
        // The write-ahead log and its shared-memory index belong to the database and go with it.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(dir_ / (std::string(DATABASE_FILE) + suffix), ec);
        }
    }
}

StateFolder::~StateFolder() {
    ::close(lockFd_);
}

std::filesystem::path StateFolder::defaultDir() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative and empty values are passed over, here and for HOME.
    if (state && *state == '/') {
        return std::filesystem::path(state) / "velto-devserver";
    }
    const char* home = std::getenv("HOME");
    if (home && *home == '/') {
        return std::filesystem::path(home) / ".local/state/velto-devserver";
    }
    return {};
}

}  // namespace devserver
