/*
 * Wraps one SQLite statement from compiling to finalizing: values are bound, step() moves to a
 * row, and the column readers copy data out of it. Parameters count from 1 and columns from 0. The
 * connection is borrowed and must outlive the statement.
 */
#include "store/Statement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace devserver {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // If compiling fails, SQLite leaves stmt_ null, so nothing leaks although the destructor does
    // not run.
    check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        check(rc);
    }
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
    // The text is fetched before its size because fetching may convert the value. NULL and empty
    // text both come back empty; isNull() tells them apart.
    const auto* bytes = sqlite3_column_text(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

std::string Statement::blob(int column) const {
    const auto* bytes = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

void Statement::bindAt(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bindAt(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
}

void Statement::bindAt(int index, std::string_view value) {
    // An empty view may have no data, which SQLite would bind as NULL.
    check(sqlite3_bind_text64(stmt_, index, value.empty() ? "" : value.data(), value.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindAt(int index, Blob value) {
    // An empty blob needs a non-null pointer or it would be bound as NULL. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the caller's buffer may go before step().
    check(sqlite3_bind_blob64(stmt_, index, value.bytes.empty() ? "" : value.bytes.data(),
                              value.bytes.size(), SQLITE_TRANSIENT));
}

void Statement::bindAt(int index, std::nullopt_t) {
    check(sqlite3_bind_null(stmt_, index));
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) {
        throw std::runtime_error(std::string("store: ") + sqlite3_errmsg(db_));
    }
}

}  // namespace devserver
