/*
 * Checks the static key store for global options and per-user options, both in memory and as
 * written to disk. Each test gets its own temporary data folder, and since the store is static it
 * is closed before and after each test. Global writes reach the disk at once and take along
 * earlier user changes, while user writes alone wait for such a write or a flush. Reading the disk
 * through a second store object is what lets the tests tell these two states apart.
 */
#include "utils/LocalStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Diagnostics.h"
#include "platform/store/PersistentStore.h"
#include "utils/Log.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

class LocalStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "localstorage-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and root_ can only be taken afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The folder must be set before a test calls setup, which reads and creates files under
        // it.
        rt::PersistentStore::setDataFolder(root_);
        LocalStorage::close();
        Log::reset();
    }
    void TearDown() override {
        // The store is closed while its folder is still there; the folder is removed only after
        // the data path no longer points to it.
        LocalStorage::close();
        // The sink is global, and one test installs it; clearing it keeps later tests from logging
        // through it.
        rt::Diagnostics::setSink(nullptr);
        rt::PersistentStore::setDataFolder("");
        fs::remove_all(root_);
        Log::reset();
    }

    // What a later run would find on disk.
    static rt::Value onDisk() { return rt::PersistentStore(LocalStorage::FOLDER, "VELTO").data(); }
    // Closing does not flush: user changes not yet written are lost, as the pending option below
    // shows.
    static void restart() {
        LocalStorage::close();
        LocalStorage::setup("VELTO");
    }

    std::string root_;
};

// Without setup, a getter returns null or the default given, and the setters and reset change
// nothing. Even the store's folder must not appear, which the last check confirms.
TEST_F(LocalStorageTest, BeforeSetupGettersGiveDefaultsAndWritesDoNothing) {
    EXPECT_FALSE(LocalStorage::isReady());
    EXPECT_TRUE(LocalStorage::getGlobalOption("lang").isNull());
    EXPECT_EQ(LocalStorage::getGlobalOption("lang", "fr").toString(), "fr");
    LocalStorage::setGlobalOption("lang", "en");
    LocalStorage::setCurrentUserId(5);
    LocalStorage::setUserOption("x", 1);
    LocalStorage::reset();
    EXPECT_EQ(LocalStorage::currentUserId(), 0);
    EXPECT_TRUE(LocalStorage::getUserOption("x").isNull());
    EXPECT_EQ(LocalStorage::dump(), std::nullopt);
    EXPECT_FALSE(fs::exists(root_ + "/velto"));
}

TEST_F(LocalStorageTest, SetupCreatesTheUsersEntryOnDisk) {
    LocalStorage::setup("VELTO");
    EXPECT_TRUE(LocalStorage::isReady());
    EXPECT_TRUE(onDisk()["users"].isObject());
    LocalStorage::setGlobalOption("lang", "fr");
    // A second setup is ignored while the store is open: lang still reads "fr", so the store named
    // first stays in use.
    LocalStorage::setup("OTHER");
    EXPECT_EQ(LocalStorage::getGlobalOption("lang").toString(), "fr");
}

TEST_F(LocalStorageTest, NobodyLoggedInMeansDefaultsAndNoUserWrites) {
    LocalStorage::setup("VELTO");
    EXPECT_TRUE(LocalStorage::getUserOption("vibrate", true).toBoolean());
    // With no current user the write is dropped, so the next read still gives the default true and
    // users stays empty after a flush.
    LocalStorage::setUserOption("vibrate", false);
    EXPECT_TRUE(LocalStorage::getUserOption("vibrate", true).toBoolean());
    LocalStorage::flush();
    EXPECT_EQ(onDisk()["users"].size(), 0u);
}

TEST_F(LocalStorageTest, UserOptionsLiveUnderTheCurrentUser) {
    LocalStorage::setup("VELTO");
    LocalStorage::setCurrentUserId(42);
    LocalStorage::setUserOption("x", 1);
    EXPECT_EQ(LocalStorage::getUserOption("x").toInt(), 1);
    // Changing the user is a global write. It stores userId 7 and carries the pending x of user 42
    // to the disk, which is why the checks below need no flush.
    LocalStorage::setCurrentUserId(7);
    EXPECT_TRUE(LocalStorage::getUserOption("x").isNull());
    rt::Value disk = onDisk();
    EXPECT_EQ(disk["users"]["u42"]["x"].toInt(), 1);
    EXPECT_EQ(disk["userId"].toNumber(), 7);
    LocalStorage::setCurrentUserId(42);
    LocalStorage::deleteUserOption("x");
    EXPECT_EQ(LocalStorage::getUserOption("x", "gone").toString(), "gone");
}

// A user's entry is keyed by "u" and the id, and exists only for whole ids in the signed 32-bit
// range. 2147483647 gives "u2147483647"; one more gives no entry, and neither do 1.5 or 1e21. A
// negative id such as -5 is kept, as "u-5".
TEST_F(LocalStorageTest, OnlyAWholeUserIdHasAnEntryKeyedByItsDigits) {
    LocalStorage::setup("VELTO");
    struct Case {
        double id;
        const char* key;  // nullptr: no entry at all
    };
    const std::vector<Case> cases = {
        {1234, "u1234"},          {-5, "u-5"},     {2147483647, "u2147483647"},
        {1.5, nullptr},           {1e21, nullptr}, {2147483648.0, nullptr},
        {-2147483649.0, nullptr},
    };
    for (const auto& c : cases) {
        LocalStorage::setCurrentUserId(c.id);
        LocalStorage::setUserOption("x", 1);
        LocalStorage::flush();
        rt::Value users = onDisk()["users"];
        if (c.key) {
            EXPECT_EQ(users[c.key]["x"].toInt(), 1) << c.id;
            EXPECT_EQ(LocalStorage::getUserOption("x").toInt(), 1) << c.id;
        } else {
            EXPECT_TRUE(LocalStorage::getUserOption("x").isNull()) << c.id;
        }
        // Removes the option so that a value left by one case cannot satisfy the next.
        LocalStorage::deleteUserOption("x");
    }
    // No entry under a fraction or an exponent was ever made.
    LocalStorage::flush();
    rt::Value users = onDisk()["users"];
    for (const auto& [key, value] : users.asObject()) {
        EXPECT_EQ(key.find_first_of(".e+"), std::string::npos) << key;
    }
}

TEST_F(LocalStorageTest, UserChangesReachTheDiskWithTheNextGlobalWrite) {
    LocalStorage::setup("VELTO");
    LocalStorage::setCurrentUserId(42);
    LocalStorage::setUserOption("tutoPlay", true);
    // The option is in memory only at this point; the write of "mute" below saves the whole store
    // and brings it to the disk.
    EXPECT_TRUE(onDisk()["users"]["u42"]["tutoPlay"].isUndefined());
    LocalStorage::setGlobalOption("mute", true);
    EXPECT_TRUE(onDisk()["users"]["u42"]["tutoPlay"].toBoolean());

    LocalStorage::setUserOption("pending", 1);
    // The restart also brings back user 42 from the stored userId, so the user options below work
    // without setting the id again.
    restart();
    EXPECT_TRUE(LocalStorage::getUserOption("pending").isNull());
    LocalStorage::setUserOption("pending", 1);
    LocalStorage::flush();
    restart();
    EXPECT_EQ(LocalStorage::getUserOption("pending").toInt(), 1);
}

// The default replaces only a missing or null value. With a default of true, a stored false, 0 or
// "" still reads as false, while a stored null reads as true.
TEST_F(LocalStorageTest, StoredFalsyValuesComeBackUnchanged) {
    LocalStorage::setup("VELTO");
    struct Case {
        const char* name;
        rt::Value stored;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"false", false, false}, {"null", nullptr, true}, {"zero", 0, false},
        {"empty", "", false},    {"true", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalStorage::setGlobalOption("mute", c.stored);
        EXPECT_EQ(LocalStorage::getGlobalOption("mute", true).toBoolean(), c.expected);
    }
    LocalStorage::deleteGlobalOption("mute");
    // A deletion of a global option is written at once, without a flush.
    EXPECT_TRUE(onDisk()["mute"].isUndefined());
}

TEST_F(LocalStorageTest, ResetClearsEverything) {
    LocalStorage::setup("VELTO");
    LocalStorage::setGlobalOption("lang", "fr");
    LocalStorage::setCurrentUserId(42);
    LocalStorage::setUserOption("x", 1);
    LocalStorage::reset();
    EXPECT_EQ(LocalStorage::currentUserId(), 0);
    EXPECT_TRUE(LocalStorage::getGlobalOption("lang").isNull());
    // Even the users entry is gone from the disk after a reset, not just emptied.
    EXPECT_EQ(onDisk().size(), 0u);
    LocalStorage::setCurrentUserId(42);
    EXPECT_TRUE(LocalStorage::getUserOption("x").isNull());
}

// applyTarget returns whether it wiped the store: only when a target was stored before and differs
// from the new one. With "PROD" stored, "PREP" drops authKey and the user id; with nothing stored,
// both stay. The new target is on disk in each case.
TEST_F(LocalStorageTest, ChangeOfServerTargetWipesTheStore) {
    struct Case {
        const char* name;
        const char* stored;  // null: first run
        const char* target;
        bool wiped;
    };
    const std::vector<Case> cases = {
        {"first run", nullptr, "PROD", false},
        {"same target", "PROD", "PROD", false},
        {"new target", "PROD", "PREP", true},
        {"development to production", "DEV", "PROD", true},
    };
    LocalStorage::setup("VELTO");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves no lastTarget from the previous case, which the first-run case depends on. The
        // store stays open, so the writes that follow still work.
        LocalStorage::reset();
        if (c.stored) {
            LocalStorage::setGlobalOption("lastTarget", c.stored);
        }
        LocalStorage::setGlobalOption("authKey", "k");
        LocalStorage::setCurrentUserId(3);
        EXPECT_EQ(LocalStorage::applyTarget(c.target), c.wiped);
        EXPECT_EQ(LocalStorage::getGlobalOption("authKey").isNull(), c.wiped);
        EXPECT_EQ(LocalStorage::currentUserId(), c.wiped ? 0 : 3);
        EXPECT_EQ(onDisk()["lastTarget"].toString(), c.target);
    }
}

TEST_F(LocalStorageTest, SessionKeyStaysOutOfDumpsAndLogs) {
    const std::string secret = "s3cr3t-session-key";
    LocalStorage::setup("VELTO");
    LocalStorage::setGlobalOption("lastTarget", "PROD");
    LocalStorage::setGlobalOption("authKey", secret);
    LocalStorage::setGlobalOption("lang", "fr");
    LocalStorage::setCurrentUserId(9);
    LocalStorage::setUserOption("authKey", secret);
    // The change of target wipes both keys, so the global one is set again to give the dump
    // something to leave out.
    LocalStorage::applyTarget("PREP");
    LocalStorage::setGlobalOption("authKey", secret);

    std::optional<std::string> dump = LocalStorage::dump();
    // Ends the test here if there is no dump, since the lines below dereference it.
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->find(secret), std::string::npos);
    EXPECT_NE(dump->find("\"lastTarget\":\"PREP\""), std::string::npos);
    EXPECT_EQ(Log::bufferToString().find(secret), std::string::npos);
    // The store itself still holds it.
    EXPECT_EQ(LocalStorage::getGlobalOption("authKey").toString(), secret);
}

TEST_F(LocalStorageTest, DamagedStoreFileStartsAnEmptyStore) {
    fs::create_directories(root_ + "/velto");
    { std::ofstream(root_ + "/velto/VELTO.json") << "{\"lang\":\"fr\",\"us"; }
    // Must come before setup: the error about the damaged file is raised while the store opens,
    // and only an installed sink carries it into the log.
    Log::installRuntimeSink();
    LocalStorage::setup("VELTO");
    EXPECT_TRUE(LocalStorage::getGlobalOption("lang").isNull());
    // Setup writes a new users entry over the broken file, so the next run finds a readable store.
    EXPECT_TRUE(onDisk()["users"].isObject());
    EXPECT_NE(Log::bufferToString().find("ERROR : [PersistentStore]"), std::string::npos);
}

}  // namespace
}  // namespace velto
