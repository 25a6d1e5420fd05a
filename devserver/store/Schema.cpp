/*
 * Brings a database to the current tables by running SQL scripts in order, where a script's place
 * in the array is its version. migrate() reads the stored version, refuses one above the array's
 * size, then runs each missing script in its own transaction together with the update of the
 * version. A failed step therefore leaves the database at the last finished version, and the next
 * call resumes there. Since versions are positions, inserting or reordering entries would make
 * existing databases skip or repeat scripts.
 */
#include "store/Schema.h"

#include <iterator>
#include <string>

#include "store/Database.h"

namespace devserver {

namespace {

// Migration N (from 1) is MIGRATIONS[N - 1].
const char* const MIGRATIONS[] = {
    // 1: every area of the first stored server.
    R"sql(
    CREATE TABLE sessions (
        key_digest TEXT PRIMARY KEY,
        user_id REAL NOT NULL
    );
    CREATE INDEX sessions_by_user ON sessions (user_id);

    CREATE TABLE accounts (
        user_id INTEGER PRIMARY KEY,
        device_id TEXT UNIQUE,
        pseudo TEXT NOT NULL DEFAULT '',
        last_key_digest TEXT NOT NULL DEFAULT '',
        ratings INTEGER NOT NULL DEFAULT 0,
        friends_uploaded INTEGER NOT NULL DEFAULT 0,
        credits_serial INTEGER NOT NULL DEFAULT 0
    );
    CREATE UNIQUE INDEX accounts_by_pseudo ON accounts (pseudo) WHERE pseudo <> '';
    CREATE TABLE account_events (
        user_id INTEGER NOT NULL REFERENCES accounts (user_id) ON DELETE CASCADE,
        event_id INTEGER NOT NULL,
        PRIMARY KEY (user_id, event_id)
    );

    CREATE TABLE wallets (
        user_id REAL PRIMARY KEY,
        tokens INTEGER NOT NULL,
        coins INTEGER NOT NULL,
        masters INTEGER NOT NULL
    );
    CREATE TABLE credits (
        id INTEGER PRIMARY KEY CHECK (id = 1),
        tokens INTEGER,
        coins INTEGER,
        serial INTEGER NOT NULL
    );
    CREATE TABLE unlocked_playlists (
        user_id REAL NOT NULL,
        playlist_id TEXT NOT NULL,
        PRIMARY KEY (user_id, playlist_id)
    );

    CREATE TABLE experience (
        user_id REAL PRIMARY KEY,
        xp REAL NOT NULL
    );

    CREATE TABLE achievements (
        user_id REAL NOT NULL,
        achievement_id TEXT NOT NULL,
        level INTEGER NOT NULL,
        PRIMARY KEY (user_id, achievement_id)
    );

    CREATE TABLE private_games (
        code TEXT PRIMARY KEY,
        playlist_lbl TEXT NOT NULL
    );

    CREATE TABLE abuse_reports (
        id INTEGER PRIMARY KEY,
        report TEXT NOT NULL
    );
    CREATE TABLE private_notifications (
        id INTEGER PRIMARY KEY,
        notification TEXT NOT NULL
    );
    CREATE TABLE extract_errors (
        id INTEGER PRIMARY KEY,
        report TEXT NOT NULL
    );

    CREATE TABLE test_controls (
        name TEXT PRIMARY KEY,
        value REAL NOT NULL
    );
    CREATE TABLE config_overrides (
        key TEXT PRIMARY KEY,
        value TEXT NOT NULL
    );
    )sql",
    // 2: the games each player finished and won.
    R"sql(
    CREATE TABLE records (
        user_id REAL PRIMARY KEY,
        games INTEGER NOT NULL,
        wins INTEGER NOT NULL
    );
    )sql",
    // 3: the avatars, their descriptions and stored pictures.
    R"sql(
    CREATE TABLE avatars (
        user_id INTEGER PRIMARY KEY,
        props TEXT NOT NULL
    );
    CREATE TABLE avatar_pictures (
        user_id INTEGER NOT NULL,
        kind TEXT NOT NULL,
        name TEXT NOT NULL,
        png BLOB NOT NULL,
        stored_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, kind, name)
    );
    )sql",
    // 4: the buddy lists and the uploaded reports and images.
    R"sql(
    CREATE TABLE buddies (
        low_id REAL NOT NULL,
        high_id REAL NOT NULL,
        PRIMARY KEY (low_id, high_id)
    );
    CREATE TABLE buddy_requests (
        from_id REAL NOT NULL,
        to_id REAL NOT NULL,
        PRIMARY KEY (from_id, to_id)
    );
    CREATE TABLE uploads (
        id INTEGER PRIMARY KEY,
        kind TEXT NOT NULL,
        summary TEXT NOT NULL,
        user_id TEXT NOT NULL,
        content_type TEXT NOT NULL,
        bytes INTEGER NOT NULL
    );
    CREATE INDEX uploads_by_kind ON uploads (kind, id);
    )sql",
};

// Takes a Database& so that it can be handed directly to Database::transaction; prepare() throws
// when the calling thread holds no transaction.
int storedVersion(Database& db) {
    Statement version = db.prepare("PRAGMA user_version");
    // SQLite starts user_version at 0, so a new file reports 0 and receives every migration.
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

}  // namespace

// Follows the array's size, so appending a script raises the version without another edit; the
// four entries here give 4.
int Schema::latest() {
    return static_cast<int>(std::size(MIGRATIONS));
}

void Schema::migrate(Database& db) {
    int version = db.transaction(storedVersion);
    // This comes before any migration runs, so a database with a higher version is refused with
    // its tables untouched.
    if (version > latest()) {
        throw std::runtime_error("store: written by a newer server (schema " +
                                 std::to_string(version) + ", this one knows " +
                                 std::to_string(latest()) + ")");
    }
    // The stored version is also the index of the next script. A database at 2 runs MIGRATIONS[2],
    // which is migration 3, and stores 3; then it runs MIGRATIONS[3], stores 4 and stops. One
    // already at 4 runs nothing.
    for (; version < latest(); ++version) {
        // The tables and the new number must commit together. If the number were lost after the
        // tables were made, the next start would repeat the script and fail, because its CREATE
        // TABLE statements do not allow for existing tables.
        db.transaction([version](Database& d) {
            // A script holds several statements, which execute() runs in turn; a prepared
            // statement would compile only the first.
            d.execute(MIGRATIONS[version]);
            // The version is a number of ours, not input: the pragma takes no parameter.
            d.execute("PRAGMA user_version = " + std::to_string(version + 1));
        });
    }
}

}  // namespace devserver
