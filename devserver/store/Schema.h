#pragma once

namespace devserver {

class Database;

// The tables of the store, built by an ordered list of migrations: the database records the
// number it has applied (SQLite's user_version) and an open applies the ones after it, each in
// a transaction of its own. A new area appends a migration with its tables; a shipped
// migration is never edited.
class Schema {
  public:
    // Brings the database to the latest version; throws when it was written by a newer server.
    static void migrate(Database& db);
    // The version migrate() brings a database to.
    static int latest();
};

}  // namespace devserver
