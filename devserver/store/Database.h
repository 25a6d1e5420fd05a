#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <type_traits>

#include "store/Statement.h"

struct sqlite3;

namespace devserver {

// The server's one SQLite connection (serialized mode, WAL journal), shared by the HTTP
// workers and the real-time zones. Every use runs inside transaction(): one thread at a time,
// committed whole or rolled back when the work throws. Failures of SQLite throw
// std::runtime_error.
class Database {
  public:
    // Opens (creating) the database file; an empty path opens a private in-memory database.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs `work(*this)` alone on the connection in one transaction and returns its result.
    // A transaction begun inside another joins it.
    template <class Work>
    auto transaction(Work&& work) -> decltype(work(*this)) {
        if (owner_ == std::this_thread::get_id()) {
            return work(*this);
        }
        std::lock_guard lock(mutex_);
        Owner owner(*this);
        execute("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work(*this))>) {
                work(*this);
                execute("COMMIT");
            } else {
                auto result = work(*this);
                execute("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // A statement of fixed SQL text (never built from input); inside transaction() only.
    Statement prepare(std::string_view sql);
    // Runs fixed SQL text that binds nothing, one or more statements (schema, pragmas); inside
    // transaction() only.
    void execute(std::string_view sql);
    // Rows changed by the last statement.
    int changes() const;

  private:
    // Marks the thread that holds the connection for the life of a transaction.
    struct Owner {
        explicit Owner(Database& db) : db_(db) { db_.owner_ = std::this_thread::get_id(); }
        ~Owner() { db_.owner_ = std::thread::id(); }
        Database& db_;
    };
    void requireOwner() const;
    void rollback() noexcept;

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    // Written under mutex_; read by the thread that may hold it, to join its own transaction.
    std::atomic<std::thread::id> owner_;
};

}  // namespace devserver
