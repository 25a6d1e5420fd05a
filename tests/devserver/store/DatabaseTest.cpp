/*
 * Work reaches the database as a function passed to transaction(), which hands it the connection,
 * returns its result, commits when it returns and rolls back when it throws. The tests check that
 * on a file opened twice, with bound values that are awkward as text, and with many threads on one
 * connection. Each creates its own table t first.
 */
#include "store/Database.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServerTestSupport.h"

using devserver::Database;

namespace {

// Reads inside a transaction of its own, since prepare() throws outside one. The table t must
// exist already.
int count(Database& db) {
    return db.transaction([](Database& d) {
        auto rows = d.prepare("SELECT COUNT(*) FROM t");
        rows.step();
        return static_cast<int>(rows.integer(0));
    });
}

TEST(DatabaseTest, AFailedTransactionLeavesNothingAndWhatCommittedOutlivesTheConnection) {
    devtest::TempDataDir dir;
    {
        // The inner scope closes this connection before the file is opened again, so the later
        // count can see only what was written to disk.
        Database db(dir.databaseFile());
        db.transaction([](Database& d) { d.execute("CREATE TABLE t (v TEXT)"); });
        EXPECT_THROW(db.transaction([](Database& d) {
            d.prepare("INSERT INTO t VALUES (?)").bind("lost").run();
            // A transaction begun inside joins the outer one and falls with it.
            d.transaction([](Database& inner) {
                inner.prepare("INSERT INTO t VALUES (?)").bind("lost too").run();
            });
            // Thrown after the inner transaction has returned, so a count of 0 shows that its end
            // committed nothing by itself. The exception still reaches the caller once the work is
            // undone.
            throw std::runtime_error("the work fails half-way");
        }),
                     std::runtime_error);
        EXPECT_EQ(count(db), 0);
        db.transaction(
            [](Database& d) { d.prepare("INSERT INTO t VALUES (?)").bind("kept").run(); });
        // An error from SQL itself, here a table that does not exist, arrives as the same
        // exception type.
        EXPECT_THROW(
            db.transaction([](Database& d) { d.execute("INSERT INTO nowhere VALUES (1)"); }),
            std::runtime_error);
    }
    Database again(dir.databaseFile());
    // Of the three rows inserted only "kept" was committed.
    EXPECT_EQ(count(again), 1);
    EXPECT_EQ(again.transaction([](Database& d) {
        auto mode = d.prepare("PRAGMA journal_mode");
        mode.step();
        return mode.text(0);
    }),
              "wal");
    // Outside a transaction nothing reaches the connection.
    EXPECT_THROW(again.prepare("SELECT 1"), std::logic_error);
}

// Text that would be SQL if it were pasted into a statement is stored as it stands.
TEST(DatabaseTest, BoundTextIsAValueNeverSql) {
    Database db({});
    db.transaction([](Database& d) { d.execute("CREATE TABLE t (v TEXT)"); });
    const std::string hostile = "x'); DROP TABLE t; --";
    // The explicit length of 3 keeps the zero byte and the b after it; built from the literal
    // alone, the string would end at "a".
    for (const std::string& value : {hostile, std::string(), std::string("a\0b", 3)}) {
        db.transaction(
            [&](Database& d) { d.prepare("INSERT INTO t VALUES (?)").bind(value).run(); });
    }
    std::vector<std::string> stored = db.transaction([](Database& d) {
        std::vector<std::string> out;
        // The second column tells an empty text from NULL, which the text alone might not, and the
        // rowid order gives the rows back as they were inserted.
        auto rows = d.prepare("SELECT v, v IS NULL FROM t ORDER BY rowid");
        while (rows.step()) {
            EXPECT_EQ(rows.integer(1), 0) << "an empty text is not NULL";
            out.push_back(rows.text(0));
        }
        return out;
    });
    EXPECT_EQ(stored, (std::vector<std::string>{hostile, "", std::string("a\0b", 3)}));
}

// The HTTP workers and the real-time zones share one connection: transactions of many threads
// never interleave.
TEST(DatabaseTest, TransactionsOfManyThreadsNeverInterleave) {
    devtest::TempDataDir dir;
    Database db(dir.databaseFile());
    db.transaction(
        [](Database& d) { d.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0)"); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The threads hold db by reference, so they must be joined before it goes out of scope.
        threads.emplace_back([&db] {
            for (int i = 0; i < 100; ++i) {
                // A read, then a write of what was read: lost updates if two ran together.
                db.transaction([](Database& d) {
                    // If two threads both read 41, both would write 42 and one increment would be
                    // gone. The read and the write therefore have to share one transaction.
                    auto row = d.prepare("SELECT v FROM t");
                    row.step();
                    d.prepare("UPDATE t SET v = ?").bind(row.integer(0) + 1).run();
                });
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Eight threads with 100 increments each make 800; a single lost update would leave 799.
    EXPECT_EQ(db.transaction([](Database& d) {
        auto row = d.prepare("SELECT v FROM t");
        row.step();
        return row.integer(0);
    }),
              800);
}

}  // namespace
