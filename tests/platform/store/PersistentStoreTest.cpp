/*
 * Exercises a JSON store on disk: values set in memory reach the file through flush, and a new
 * store opened on the same names reads them back. The data folder and the diagnostics sink are
 * shared by the whole process, so the fixture points them at a fresh temporary folder and an error
 * list and resets them afterwards. Some tests plant damaged or leftover files before opening a
 * store. Two others fork a child that keeps writing while the parent opens stores or kills it.
 */
#include "platform/store/PersistentStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

class PersistentStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "storetest-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's in place, so it needs the writable
        // buffer, and root_ takes the result after it.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        PersistentStore::setDataFolder(root_);
        Diagnostics::setSink([this](Diagnostics::Level l, const std::string& m) {
            if (l == Diagnostics::ERROR) {
                errors_.push_back(m);
            }
        });
    }
    void TearDown() override {
        Diagnostics::setSink(nullptr);
        PersistentStore::setDataFolder("");
        fs::remove_all(root_);
    }

    std::string storeFile() const { return root_ + "/app/S.json"; }
    void writeFile(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root_ + "/app")) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }

    std::string root_;
    std::vector<std::string> errors_;
};

TEST_F(PersistentStoreTest, ValuesSurviveBetweenRunsWithTheirKinds) {
    {
        // The inner scope destroys this store before the next one opens, so the values read below
        // come from the file.
        PersistentStore s("app", "S");
        EXPECT_TRUE(s.data().isObject());
        EXPECT_EQ(s.data().size(), 0u);
        s.data().set("text", "é").set("num", 1.5).set("flag", false);
        s.data().set("list", Value::array({1, "two"}));
        s.data().set("obj", Value::object({{"u42", Value::object({{"x", 1}})}}));
        ASSERT_TRUE(s.flush());
    }
    PersistentStore again("app", "S");
    Value& d = again.data();
    EXPECT_EQ(d["text"].toString(), "é");
    EXPECT_EQ(d["num"].toNumber(), 1.5);
    EXPECT_TRUE(d["flag"].isBoolean());
    EXPECT_FALSE(d["flag"].toBoolean());
    EXPECT_EQ(d["list"][1].toString(), "two");
    EXPECT_EQ(d["obj"]["u42"]["x"].toInt(), 1);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PersistentStoreTest, FileIsPrivateToTheUser) {
    PersistentStore s("app", "S");
    s.data().set("a", 1);
    ASSERT_TRUE(s.flush());
    struct stat st {};
    ASSERT_EQ(stat(storeFile().c_str(), &st), 0);
    // The mask keeps the nine permission bits, leaving out the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((root_ + "/app").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PersistentStoreTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    // Two texts are built with an explicit length because they contain a NUL, at which a plain C
    // string would end: the fifth would then shrink to valid JSON, {"lang":"fr"}, and not count as
    // damaged.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "\x01\x02 not json"},
        {"truncated", "{\"lang\":\"fr\",\"users\":{\"u1\":{\"x\""},
        {"not an object", "[1,2,3]"},
        {"empty file", ""},
        {"a NUL byte then garbage", std::string("{\"lang\":\"fr\"}\0\x7f garbage", 23)},
        {"random bytes", std::string("\x9c\xff\x00{}\x13\x88[", 8)},
        {"deep nesting", std::string(100000, '[')},
        {"huge number", "{\"n\":1e99999}"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        errors_.clear();
        writeFile(storeFile(), text);
        PersistentStore s("app", "S");
        EXPECT_EQ(s.data().size(), 0u);
        ASSERT_FALSE(s.setAsidePath().empty());
        EXPECT_EQ(readFile(s.setAsidePath()), text);
        EXPECT_FALSE(fs::exists(storeFile()));
        EXPECT_EQ(errors_.size(), 1u);
        // The next write starts a sound file again.
        s.data().set("a", 1);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(PersistentStore("app", "S").data()["a"].toInt(), 1);
        fs::remove(s.setAsidePath());
    }
}

TEST_F(PersistentStoreTest, DamagedFilesSetAsideInOneMillisecondKeepTheirOwnNames) {
    // The clock stands still, so the time cannot tell the three damaged files apart and their
    // names must differ in some other way.
    ScopedManualClock clock;
    std::vector<std::string> aside;
    for (const char* text : {"first damaged", "second damaged", "third damaged"}) {
        writeFile(storeFile(), text);
        PersistentStore s("app", "S");
        ASSERT_FALSE(s.setAsidePath().empty());
        aside.push_back(s.setAsidePath());
    }
    EXPECT_EQ(readFile(aside[0]), "first damaged");
    EXPECT_EQ(readFile(aside[1]), "second damaged");
    EXPECT_EQ(readFile(aside[2]), "third damaged");
}

TEST_F(PersistentStoreTest, AnotherInstancesWriteInProgressIsLeftAlone) {
    {
        PersistentStore s("app", "S");
        s.data().set("n", 1);
        ASSERT_TRUE(s.flush());
    }
    // A writer of another instance holds its temp file locked from creation to rename.
    std::string busy = storeFile() + ".tmp4242-0";
    int fd = ::open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file, so even a store in the same process finds it taken;
    // closing fd below releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    PersistentStore s("app", "S");
    EXPECT_EQ(s.data()["n"].toInt(), 1);
    EXPECT_TRUE(fs::exists(busy));
    ::close(fd);
    PersistentStore later("app", "S");
    EXPECT_FALSE(fs::exists(busy)) << "once unlocked it is a crashed write";
}

TEST_F(PersistentStoreTest, InstancesStartingWhileOneWritesNeverBreakItsWrites) {
    {
        PersistentStore s("app", "S");
        ASSERT_TRUE(s.flush());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors and TearDown, so it cannot delete
    // the folder the parent still uses.
    if (child == 0) {
        Diagnostics::setSink(nullptr);
        PersistentStore s("app", "S");
        // An exit status keeps 8 bits, so 256 failures would read as 0; the count is capped at 100
        // before it is passed on.
        int failed = 0;
        for (int i = 0; i < 300; ++i) {
            s.data().set("n", i);
            failed += s.flush() ? 0 : 1;
        }
        ::_exit(failed > 100 ? 100 : failed);
    }
    // Opening a store also clears out leftover temp files, so this loop races that cleanup against
    // the child's writes.
    for (int i = 0; i < 300; ++i) {
        PersistentStore starting("app", "S");
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that failed";
    EXPECT_EQ(PersistentStore("app", "S").data()["n"].toInt(), 299);
}

TEST_F(PersistentStoreTest, LeftoverTempFileOfACrashedWriteIsIgnored) {
    {
        PersistentStore s("app", "S");
        s.data().set("n", 1);
        ASSERT_TRUE(s.flush());
    }
    // No process holds a lock on this temp file, which marks it as left by a crash; opening the
    // store deletes it.
    writeFile(storeFile() + ".tmp999", "{\"n\":2,\"half");
    PersistentStore s("app", "S");
    EXPECT_EQ(s.data()["n"].toInt(), 1);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"S.json"});
}

TEST_F(PersistentStoreTest, ProcessKilledBetweenWritesLosesNothingItWrote) {
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        PersistentStore s("app", "S");
        for (int n = 1;; ++n) {
            s.data().set("n", n);
            // The padding runs from 0 to 4900 characters, so the file grows and shrinks between
            // writes.
            s.data().set("pad", std::string(static_cast<std::size_t>(n % 50) * 100, 'x'));
            if (!s.flush()) {
                _exit(2);
            }
            // The number goes to the pipe after flush has returned, so whatever the parent reads
            // was written before.
            if (write(acks[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
                _exit(3);
            }
        }
    }
    // With its own write end closed, the parent's read returns 0 if the child exits early, instead
    // of blocking for good.
    close(acks[1]);
    int last = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(read(acks[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    PersistentStore s("app", "S");
    // The child may have flushed further numbers before the kill, so the file can be ahead of the
    // last one read, but must not be behind.
    EXPECT_GE(s.data()["n"].toInt(), last);
    EXPECT_TRUE(s.setAsidePath().empty());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"S.json"});
}

TEST_F(PersistentStoreTest, RefusedWriteKeepsTheValuesInMemory) {
    // A plain file in the folder's place makes creating the store's folder fail whatever the
    // user's permissions.
    writeFile(root_ + "/blocked", "a file where the folder should be");
    PersistentStore::setDataFolder(root_ + "/blocked");
    PersistentStore s("app", "S");
    s.data().set("a", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.data()["a"].toInt(), 1);
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(PersistentStoreTest, NamesStayInsideTheDataFolder) {
    PersistentStore s("../up", "../../S/x");
    s.data().set("a", 1);
    ASSERT_TRUE(s.flush());
    // The path lies exactly two levels below the root, one folder and one file, so neither the
    // dots nor the slashes in these names lead elsewhere.
    EXPECT_EQ(fs::path(s.path()).parent_path().parent_path(), fs::path(root_));
    EXPECT_TRUE(fs::exists(s.path()));
}

TEST_F(PersistentStoreTest, DataFolderFollowsTheEnvironment) {
    PersistentStore::setDataFolder("");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied, because the pointer from getenv may not survive the setenv calls below.
    std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(PersistentStore::dataFolder(), "/xdg/data");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(PersistentStore::dataFolder(), std::string(home) + "/.local/share");
    }
    unsetenv("XDG_DATA_HOME");
    if (oldXdg) {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    }
    PersistentStore::setDataFolder(root_);
    EXPECT_EQ(PersistentStore::dataFolder(), root_);
}

}  // namespace
}  // namespace rt
