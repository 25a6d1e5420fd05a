#include "store/Database.h"

#include <sqlite3.h>

#include <string>

namespace devserver {

namespace {

// How long a statement waits for a lock another connection (a sqlite3 shell) holds.
constexpr int BUSY_TIMEOUT_MS = 5000;

}  // namespace

Database::Database(const std::filesystem::path& file) {
    if (!sqlite3_threadsafe()) {
        throw std::runtime_error("store: SQLite was built without thread safety");
    }
    std::string name = file.empty() ? std::string(":memory:") : file.string();
    int rc = sqlite3_open_v2(name.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        throw std::runtime_error("store: cannot open " + name + ": " + why);
    }
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    sqlite3_extended_result_codes(db_, 1);
    std::lock_guard lock(mutex_);
    Owner owner(*this);
    try {
        // WAL keeps every committed transaction through a kill of the process; NORMAL syncs
        // at checkpoints only, which loses nothing but to a power cut.
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = NORMAL");
        execute("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Database::~Database() {
    sqlite3_close(db_);
}

Statement Database::prepare(std::string_view sql) {
    requireOwner();
    return Statement(db_, sql);
}

void Database::execute(std::string_view sql) {
    requireOwner();
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error("store: " + why);
    }
}

int Database::changes() const {
    requireOwner();
    return sqlite3_changes(db_);
}

void Database::requireOwner() const {
    if (owner_ != std::this_thread::get_id()) {
        throw std::logic_error("store: used outside a transaction");
    }
}

void Database::rollback() noexcept {
    // After some errors SQLite has already rolled the transaction back.
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace devserver
