/*
 * Stores the server's state as rows in SQL tables and gives typed access to it. Each method that
 * touches the database does so inside a transaction, and several call one another within one
 * already open, so Database::transaction must allow nesting on the same thread. That nesting is
 * what makes a read followed by a write, such as spending or counting a game, one indivisible
 * step. The few values that belong to the process sit behind processMutex_ instead, which no
 * method holds during a database call. A missing row generally stands for a default, so reading
 * never creates one.
 */
#include "DevState.h"

#include <algorithm>

#include "ExperienceSteps.h"
#include "platform/codec/Sha256.h"
#include "store/Schema.h"

namespace devserver {

namespace {

// A misbehaving client must not grow a list without end: past this the oldest go.
constexpr int KEPT_RECORDS = 1000;

// The tables of the recorded lists; names of ours, never input.
constexpr const char* EXTRACT_ERRORS = "extract_errors";
constexpr const char* ABUSE_REPORTS = "abuse_reports";
constexpr const char* PRIVATE_NOTIFICATIONS = "private_notifications";

// Appends an entry and drops the oldest in the same transaction, so no reader sees the list over
// its limit. With a newest id of 1005, ids up to 5 go and 6 to 1005 stay. The table name is joined
// into the text because SQL cannot bind a name as a parameter; pass only the constants above.
void record(Database& db, const char* table, const rt::Value& entry) {
    db.transaction([&](Database& d) {
        d.prepare(std::string("INSERT INTO ") + table + " VALUES (NULL, ?)")
            .bind(entry.toJson())
            .run();
        d.prepare(std::string("DELETE FROM ") + table + " WHERE id <= (SELECT MAX(id) FROM " +
                  table + ") - ?")
            .bind(KEPT_RECORDS)
            .run();
    });
}

// Column 1 holds the JSON, after the id. An entry that does not parse becomes a default Value
// instead of being left out, so the array keeps one element per row.
rt::Array recorded(Database& db, const char* table) {
    return db.transaction([&](Database& d) {
        rt::Array out;
        Statement rows = d.prepare(std::string("SELECT * FROM ") + table + " ORDER BY id");
        while (rows.step()) {
            out.push_back(rt::Value::parseJson(rows.text(1)).value_or(rt::Value()));
        }
        return out;
    });
}

}  // namespace

DevState::DevState(std::filesystem::path dataDir, const std::filesystem::path& databaseFile)
    : dataDir_(std::move(dataDir)), db_(databaseFile) {
    // The tables must exist before the clearing below can run.
    Schema::migrate(db_);
    db_.transaction([](Database& d) {
        d.execute("DELETE FROM test_controls");
        d.execute("DELETE FROM config_overrides");
    });
}

// Switches and numbers share one table of doubles; a control that was never set in this run has no
// row and gives `otherwise`.
double DevState::control(const char* name, double otherwise) const {
    return db_.transaction([&](Database& d) {
        Statement row = d.prepare("SELECT value FROM test_controls WHERE name = ?");
        return row.bind(name).step() ? row.real(0) : otherwise;
    });
}

void DevState::setControl(const char* name, double value) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO test_controls VALUES (?, ?)"
             " ON CONFLICT (name) DO UPDATE SET value = excluded.value")
            .bind(name, value)
            .run();
    });
}

// The same key always gives the same digest, so sessions can be found by equality without the key
// being stored.
std::string DevState::sessionDigest(const std::string& key) {
    return rt::Sha256::hex(key);
}

// Adding a key that is already known moves its session to the new user instead of failing or
// making a second row.
void DevState::addSession(const std::string& key, double userId) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO sessions VALUES (?, ?)"
             " ON CONFLICT (key_digest) DO UPDATE SET user_id = excluded.user_id")
            .bind(sessionDigest(key), userId)
            .run();
    });
}

void DevState::removeSession(const std::string& key) {
    db_.transaction([&](Database& d) {
        d.prepare("DELETE FROM sessions WHERE key_digest = ?").bind(sessionDigest(key)).run();
    });
}

std::optional<double> DevState::sessionUser(const std::string& key) const {
    // An empty key never matches, even if a session was added under one.
    if (key.empty()) {
        return std::nullopt;
    }
    return db_.transaction([&](Database& d) -> std::optional<double> {
        Statement row = d.prepare("SELECT user_id FROM sessions WHERE key_digest = ?");
        if (!row.bind(sessionDigest(key)).step()) {
            return std::nullopt;
        }
        return row.real(0);
    });
}

bool DevState::hasUserSession(double userId) const {
    return db_.transaction([&](Database& d) {
        return d.prepare("SELECT 1 FROM sessions WHERE user_id = ? LIMIT 1").bind(userId).step();
    });
}

std::vector<double> DevState::sessionUsers() const {
    return db_.transaction([](Database& d) {
        std::vector<double> out;
        // A user logged in with several keys appears once.
        Statement rows = d.prepare("SELECT DISTINCT user_id FROM sessions ORDER BY user_id");
        while (rows.step()) {
            out.push_back(rows.real(0));
        }
        return out;
    });
}

bool DevState::maintenance() const {
    return control("maintenance", 0) != 0;
}

void DevState::setMaintenance(bool on) {
    // The flag is stored as 1 or 0 and read back as "not 0".
    setControl("maintenance", on);
}

void DevState::setFailGetConfig(int n) {
    setControl("failGetConfig", std::max(n, 0));
}

// Reading and lowering the count in one transaction keeps two simultaneous calls from taking the
// same failure. After setFailGetConfig(2) the results are true, true, then false, and the count
// stays at 0.
bool DevState::takeGetConfigFailure() {
    return db_.transaction([this](Database&) {
        double left = control("failGetConfig", 0);
        if (left <= 0) {
            return false;
        }
        setControl("failGetConfig", left - 1);
        return true;
    });
}

int DevState::slowMs() const {
    return static_cast<int>(control("slowMs", 0));
}

void DevState::setSlowMs(int ms) {
    setControl("slowMs", std::max(ms, 0));
}

int DevState::extractDelayMs() const {
    return static_cast<int>(control("extractDelayMs", 0));
}

void DevState::setExtractDelayMs(int ms) {
    // Brings the pause into 0 to 10000 ms: -5 becomes 0 and 60000 becomes 10000.
    setControl("extractDelayMs", std::clamp(ms, 0, 10000));
}

void DevState::addExtractError(rt::Value report) {
    record(db_, EXTRACT_ERRORS, report);
}

rt::Array DevState::extractErrors() const {
    return recorded(db_, EXTRACT_ERRORS);
}

void DevState::addAbuseReport(rt::Value report) {
    record(db_, ABUSE_REPORTS, report);
}

rt::Array DevState::abuseReports() const {
    return recorded(db_, ABUSE_REPORTS);
}

void DevState::addPrivateNotification(rt::Value notification) {
    record(db_, PRIVATE_NOTIFICATIONS, notification);
}

rt::Array DevState::privateNotifications() const {
    return recorded(db_, PRIVATE_NOTIFICATIONS);
}

// A null is stored as a row like any other value, which is how it can hide a built-in key; only
// clearConfigOverrides() takes rows away.
void DevState::setConfigOverride(const std::string& key, rt::Value value) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO config_overrides VALUES (?, ?)"
             " ON CONFLICT (key) DO UPDATE SET value = excluded.value")
            .bind(key, value.toJson())
            .run();
    });
}

void DevState::clearConfigOverrides() {
    db_.transaction([](Database& d) { d.execute("DELETE FROM config_overrides"); });
}

rt::Object DevState::configOverrides() const {
    return db_.transaction([](Database& d) {
        rt::Object out;
        // The order is that in which keys were first set: setting a key again updates its row in
        // place, so it keeps its position.
        Statement rows = d.prepare("SELECT key, value FROM config_overrides ORDER BY rowid");
        while (rows.step()) {
            out.set(rows.text(0), rt::Value::parseJson(rows.text(1)).value_or(rt::Value()));
        }
        return out;
    });
}

int DevState::gamePort() const {
    // The listeners' threads read and write these values, so even a plain int is read under the
    // lock.
    std::lock_guard lock(processMutex_);
    return gamePort_;
}

void DevState::setGamePort(int port) {
    std::lock_guard lock(processMutex_);
    gamePort_ = port;
}

int DevState::buddyPort() const {
    std::lock_guard lock(processMutex_);
    return buddyPort_;
}

void DevState::setBuddyPort(int port) {
    std::lock_guard lock(processMutex_);
    buddyPort_ = port;
}

bool DevState::gameScripted() const {
    return control("gameScripted", 0) != 0;
}

void DevState::setGameScripted(bool on) {
    setControl("gameScripted", on);
}

void DevState::requestGameSteps(int n) {
    std::lock_guard lock(processMutex_);
    // Requests of zero or less are ignored, and once a million steps are waiting further ones are
    // dropped.
    if (n > 0 && gameSteps_ < 1000000) {
        gameSteps_ += n;
    }
}

// Reads and clears under one lock, so a step requested meanwhile falls into this take or the next,
// and is neither lost nor given twice.
int DevState::takeGameSteps() {
    std::lock_guard lock(processMutex_);
    int n = gameSteps_;
    gameSteps_ = 0;
    return n;
}

std::string DevState::buddyTakeOverWord() const {
    std::lock_guard lock(processMutex_);
    // Returns a copy made under the lock; a reference could be read while another thread replaces
    // the word.
    return takeOverWord_;
}

void DevState::setBuddyTakeOverWord(std::string word) {
    std::lock_guard lock(processMutex_);
    takeOverWord_ = std::move(word);
}

bool DevState::gameDebug() const {
    return control("gameDebug", 0) != 0;
}

void DevState::setGameDebug(bool on) {
    setControl("gameDebug", on);
}

double DevState::botSkill() const {
    // With no row the answer is -1, the value that leaves each bot its own skill.
    return control("botSkill", -1);
}

void DevState::setBotSkill(double skill) {
    setControl("botSkill", skill);
}

// A user without a row has the starting experience; nothing is written until the first gain.
double DevState::experience(double userId) const {
    return db_.transaction([&](Database& d) {
        Statement row = d.prepare("SELECT xp FROM experience WHERE user_id = ?");
        return row.bind(userId).step() ? row.real(0) : ExperienceSteps::START;
    });
}

// The read and the write share a transaction, so two gains at once both count. For a new user and
// a gain of 50 the row becomes START + 50 and START is returned.
double DevState::addExperience(double userId, double gain) {
    return db_.transaction([&](Database&) {
        double before = experience(userId);
        db_.prepare(
               "INSERT INTO experience VALUES (?, ?)"
               " ON CONFLICT (user_id) DO UPDATE SET xp = excluded.xp")
            .bind(userId, before + gain)
            .run();
        return before;
    });
}

DevState::Record DevState::gameRecord(double userId) const {
    return db_.transaction([&](Database& d) {
        Statement row = d.prepare("SELECT games, wins FROM records WHERE user_id = ?");
        if (!row.bind(userId).step()) {
            return Record{};
        }
        return Record{static_cast<int>(row.integer(0)), static_cast<int>(row.integer(1))};
    });
}

// A first game inserts a count of 1. Otherwise the bare column names mean the stored row and
// excluded.wins the 0 or 1 bound here: 4 games with 2 wins become 5 and 3 after a win, and the
// call returns 4 and 2.
DevState::Record DevState::addGame(double userId, bool won) {
    return db_.transaction([&](Database& d) {
        Record before = gameRecord(userId);
        d.prepare(
             "INSERT INTO records VALUES (?, 1, ?) ON CONFLICT (user_id) DO UPDATE SET"
             " games = games + 1, wins = wins + excluded.wins")
            .bind(userId, won ? 1 : 0)
            .run();
        return before;
    });
}

// A user without a row gets the struct's defaults, 20 tokens, 100 coins and no masters, until a
// first write stores them.
DevState::Wallet DevState::wallet(double userId) const {
    return db_.transaction([&](Database& d) {
        Statement row = d.prepare("SELECT tokens, coins, masters FROM wallets WHERE user_id = ?");
        if (!row.bind(userId).step()) {
            return Wallet{};
        }
        return Wallet{static_cast<int>(row.integer(0)), static_cast<int>(row.integer(1)),
                      static_cast<int>(row.integer(2))};
    });
}

// Replaces all three balances. To change one, read the wallet and write it back within one
// transaction, as spend() does, or a change made in between is lost.
void DevState::setWallet(double userId, Wallet wallet) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO wallets VALUES (?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET"
             " tokens = excluded.tokens, coins = excluded.coins, masters = excluded.masters")
            .bind(userId, wallet.tokens, wallet.coins, wallet.masters)
            .run();
    });
}

bool DevState::spend(double userId, const std::string& currency, int amount) {
    return db_.transaction([&](Database&) {
        Wallet w = wallet(userId);
        // Points at the balance to charge, so the check and the subtraction are written once; an
        // unknown currency leaves it null and is refused below.
        int* held = currency == "TOKEN"    ? &w.tokens
                    : currency == "COIN"   ? &w.coins
                    : currency == "MASTER" ? &w.masters
                                           : nullptr;
        // A negative amount is refused because subtracting it would add money. From 20 tokens,
        // spending 20 leaves 0, while 21 returns false and writes nothing.
        if (!held || amount < 0 || *held < amount) {
            return false;
        }
        *held -= amount;
        setWallet(userId, w);
        return true;
    });
}

// Unlocking a playlist twice has no further effect.
void DevState::markUnlocked(double userId, const std::string& playlistId) {
    db_.transaction([&](Database& d) {
        d.prepare("INSERT OR IGNORE INTO unlocked_playlists VALUES (?, ?)")
            .bind(userId, playlistId)
            .run();
    });
}

bool DevState::isUnlocked(double userId, const std::string& playlistId) const {
    return db_.transaction([&](Database& d) {
        return d.prepare("SELECT 1 FROM unlocked_playlists WHERE user_id = ? AND playlist_id = ?")
            .bind(userId, playlistId)
            .step();
    });
}

std::set<std::string> DevState::unlockedPlaylists(double userId) const {
    return db_.transaction([&](Database& d) {
        std::set<std::string> out;
        Statement rows = d.prepare("SELECT playlist_id FROM unlocked_playlists WHERE user_id = ?");
        rows.bind(userId);
        while (rows.step()) {
            out.insert(rows.text(0));
        }
        return out;
    });
}

// There is a single row, with id 1. The first call gives it serial 1 and each later one adds 1,
// even if the amounts are the same. An absent amount replaces an earlier one: (50, none) followed
// by (none, 10) leaves no token setting, 10 coins and serial 2.
void DevState::setCredits(std::optional<int> tokens, std::optional<int> coins) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO credits VALUES (1, ?, ?, 1) ON CONFLICT (id) DO UPDATE SET"
             " tokens = excluded.tokens, coins = excluded.coins, serial = serial + 1")
            .bind(tokens, coins)
            .run();
    });
}

DevState::Credits DevState::credits() const {
    return db_.transaction([](Database& d) {
        Credits out;
        Statement row = d.prepare("SELECT tokens, coins, serial FROM credits WHERE id = 1");
        if (row.step()) {
            // NULL means "leave this balance alone", which must stay distinct from a setting of 0.
            // Before any setting there is no row, and the serial stays 0.
            if (!row.isNull(0)) {
                out.tokens = static_cast<int>(row.integer(0));
            }
            if (!row.isNull(1)) {
                out.coins = static_cast<int>(row.integer(1));
            }
            out.serial = static_cast<int>(row.integer(2));
        }
        return out;
    });
}

// The code is stored as given, without changing its case; a code used again takes the new
// playlist.
void DevState::addPrivateGame(const std::string& code, std::string playlistLbl) {
    db_.transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO private_games VALUES (?, ?)"
             " ON CONFLICT (code) DO UPDATE SET playlist_lbl = excluded.playlist_lbl")
            .bind(code, playlistLbl)
            .run();
    });
}

std::optional<DevState::PrivateGame> DevState::privateGame(const std::string& code) const {
    return db_.transaction([&](Database& d) -> std::optional<PrivateGame> {
        Statement row = d.prepare("SELECT playlist_lbl FROM private_games WHERE code = ?");
        if (!row.bind(code).step()) {
            return std::nullopt;
        }
        return PrivateGame{code, row.text(0)};
    });
}

namespace {

// Puts the smaller id first, so a friendship is one row whichever user is named first: (7, 3) and
// (3, 7) both become low 3, high 7. Every access to the buddies table by pair must go through it.
std::pair<double, double> ordered(double a, double b) {
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

}  // namespace

// Nobody can be their own buddy. Making two users buddies also settles the requests between them
// in both directions, in the same transaction, so no reader finds the new friendship with its
// request still open.
void DevState::addBuddies(double a, double b) {
    if (a == b) {
        return;
    }
    auto [low, high] = ordered(a, b);
    db_.transaction([&](Database& d) {
        d.prepare("INSERT OR IGNORE INTO buddies VALUES (?, ?)").bind(low, high).run();
        d.prepare(
             "DELETE FROM buddy_requests WHERE (from_id = ? AND to_id = ?)"
             " OR (from_id = ? AND to_id = ?)")
            .bind(a, b, b, a)
            .run();
    });
}

// Works without a friendship too, and then only withdraws the pending requests.
void DevState::removeBuddies(double a, double b) {
    auto [low, high] = ordered(a, b);
    db_.transaction([&](Database& d) {
        d.prepare("DELETE FROM buddies WHERE low_id = ? AND high_id = ?").bind(low, high).run();
        d.prepare(
             "DELETE FROM buddy_requests WHERE (from_id = ? AND to_id = ?)"
             " OR (from_id = ? AND to_id = ?)")
            .bind(a, b, b, a)
            .run();
    });
}

bool DevState::areBuddies(double a, double b) const {
    auto [low, high] = ordered(a, b);
    return db_.transaction([&](Database& d) {
        return d.prepare("SELECT 1 FROM buddies WHERE low_id = ? AND high_id = ?")
            .bind(low, high)
            .step();
    });
}

std::vector<double> DevState::buddiesOf(double userId) const {
    return db_.transaction([&](Database& d) {
        std::vector<double> out;
        // The user may be on either side of a row, so both columns are searched. For user 7, the
        // rows (3, 7) and (7, 9) give 3 and 9.
        Statement rows = d.prepare(
            "SELECT high_id AS other FROM buddies WHERE low_id = ?"
            " UNION SELECT low_id FROM buddies WHERE high_id = ? ORDER BY other");
        rows.bind(userId, userId);
        while (rows.step()) {
            out.push_back(rows.real(0));
        }
        return out;
    });
}

// Direction matters here, unlike in the buddies table: 3 asking 7 and 7 asking 3 are two requests.
// Repeating one changes nothing.
void DevState::addBuddyRequest(double from, double to) {
    db_.transaction([&](Database& d) {
        d.prepare("INSERT OR IGNORE INTO buddy_requests VALUES (?, ?)").bind(from, to).run();
    });
}

bool DevState::hasBuddyRequest(double from, double to) const {
    return db_.transaction([&](Database& d) {
        return d.prepare("SELECT 1 FROM buddy_requests WHERE from_id = ? AND to_id = ?")
            .bind(from, to)
            .step();
    });
}

// The database assigns the id and `upload.id` is ignored. With `kept` at 0 the new row is deleted
// again at once, though its id is still returned.
int DevState::addUpload(const std::string& kind, const Upload& upload, std::size_t kept) {
    return db_.transaction([&](Database& d) {
        d.prepare("INSERT INTO uploads VALUES (NULL, ?, ?, ?, ?, ?)")
            .bind(kind, upload.summary, upload.userId, upload.contentType,
                  static_cast<std::int64_t>(upload.bytes))
            .run();
        // Read within the same transaction as the insert, before another upload can change the
        // last id.
        Statement id = d.prepare("SELECT last_insert_rowid()");
        int out = id.step() ? static_cast<int>(id.integer(0)) : 0;
        // Ids run across all kinds, so subtracting from the highest, as record() does, would drop
        // too much. With reports 1, 4 and 6 and `kept` 2, this keeps 4 and 6, while a limit of 6 -
        // 2 would also delete 4.
        d.prepare(
             "DELETE FROM uploads WHERE kind = ? AND id NOT IN"
             " (SELECT id FROM uploads WHERE kind = ? ORDER BY id DESC LIMIT ?)")
            .bind(kind, kind, static_cast<std::int64_t>(kept))
            .run();
        return out;
    });
}

std::vector<DevState::Upload> DevState::uploads(const std::string& kind) const {
    return db_.transaction([&](Database& d) {
        std::vector<Upload> out;
        Statement rows = d.prepare(
            "SELECT id, summary, user_id, content_type, bytes FROM uploads WHERE kind = ?"
            " ORDER BY id");
        rows.bind(kind);
        while (rows.step()) {
            // The values fill Upload by position, so the column order of the query must follow the
            // order of its fields.
            out.push_back({static_cast<int>(rows.integer(0)), rows.text(1), rows.text(2),
                           rows.text(3), static_cast<std::size_t>(rows.integer(4))});
        }
        return out;
    });
}

}  // namespace devserver
