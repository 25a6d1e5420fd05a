#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

extern char** environ;

namespace velto {
namespace {

// The development server as a child process on a free loopback port.
class DevServerProcess {
  public:
    // The server named by VELTO_DEVSERVER, else the one built beside this program.
    static std::string programPath() {
        if (const char* env = std::getenv("VELTO_DEVSERVER"); env && *env) {
            return env;
        }
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : (self.parent_path() / "devserver/velto-devserver").string();
    }

    bool start() {
        std::string program = programPath();
        if (program.empty() || !std::filesystem::exists(program)) {
            return false;
        }
        const char* path = program.c_str();
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string dataDir = VELTO_DATA_DIR;
        std::vector<std::string> args{path, "--port", "0", "--data", dataDir};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, path, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = 0;
            return false;
        }
        // The first line names the port: "... listening on 127.0.0.1:PORT".
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        close(fds[0]);
        auto colon = line.rfind(':');
        if (colon == std::string::npos) {
            return false;
        }
        port_ = std::atoi(line.c_str() + colon + 1);
        return port_ > 0;
    }
    ~DevServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    pid_t pid_ = 0;
    int port_ = 0;
};

class NetworkE2ETest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "set VELTO_DEVSERVER to the development server";
        folder = std::filesystem::temp_directory_path() /
                 ("velto-e2e-network-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::close();
        LocalStorage::setup("VELTO");
        LocalStorage::reset();
        rt::HttpTransport::install(&transport);
        rt::WallTimers::reset();
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        AssetManager::reset();
        Texts::resetForTests();
        CallManager::reset();
        CallManager::setup(server.baseUrl(), 2, 10000);
        ServiceManager::reset();
    }
    void TearDown() override {
        ServiceManager::reset();
        CallManager::reset();
        AssetManager::reset();
        Texts::resetForTests();
        Config::reset();
        Updater::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(nullptr);
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }

    // Frames of 10 ms on the test's clock while the network works, until `done` or a bound.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            transport.pump(10);
            clock.advance(10);
            rt::WallTimers::run();
            Updater::update();
        }
        return done();
    }

    void loadConfig() {
        bool complete = false;
        std::string error;
        Config::loadFromUrl(
            server.baseUrl(),
            rt::Value::object({{"locale", "en-GB"},
                               {"provider", "Google"},
                               {"platform", "ANDROID"},
                               {"version", "1.0.0"}}),
            [&] { complete = true; }, [&](const std::string& e) { error = e; });
        ASSERT_TRUE(runUntil([&] { return complete || !error.empty(); }));
        ASSERT_TRUE(complete) << error;
    }

    void addSession(const std::string& key, double uid) {
        bool done = false;
        CallManager::postData(
            "__control",
            rt::Value::object({{"addSession", rt::Value::object({{"key", key}, {"uid", uid}})}})
                .toJson(),
            std::string("application/json"), [&](const rt::Value&) { done = true; },
            [&](const CallError&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    rt::ScopedManualClock clock;
    DevServerProcess server;
    rt::CurlTransport transport;
    std::filesystem::path folder;
};

TEST_F(NetworkE2ETest, ConfigurationThenShippedTextsInBothLanguages) {
    loadConfig();
    EXPECT_TRUE(Config::isReady());
    ASSERT_TRUE(Config::getStr("TEXTS_FILES").has_value());
    ASSERT_TRUE(Config::getStr("TEXTS_FILES_LOCATION").has_value());

    for (const char* lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        Texts::reset();
        ASSERT_TRUE(Texts::setLang(lang));
        auto location = Texts::languageLocation(*Config::getStr("TEXTS_FILES_LOCATION"), lang);
        ASSERT_TRUE(location.has_value());
        std::string files = *Config::getStr("TEXTS_FILES");
        std::size_t start = 0;
        while (start <= files.size()) {
            std::size_t comma = files.find(',', start);
            Texts::addFile(*location + files.substr(start, comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        bool loaded = false;
        auto connection = Texts::onLoaded().add([&] { loaded = true; });
        Texts::load();
        ASSERT_TRUE(runUntil([&] { return loaded; }));
        connection.disconnect();
        EXPECT_TRUE(Texts::exists("MSG_ERROR_DEFAULT"));
        EXPECT_TRUE(Texts::exists("POPUP_EXIT_TITLE"));
        EXPECT_EQ(Texts::get("DURATION_MINUTES", 2),
                  std::string(lang) == "en" ? "2 minutes" : "2 minutes");
        EXPECT_EQ(Texts::get("DURATION_HOURS", 1),
                  std::string(lang) == "en" ? "1 hour" : "1 heure");
        EXPECT_TRUE(Texts::missingIds().empty());
    }
}

TEST_F(NetworkE2ETest, RemotingRoundTripCarriesTheSessionKey) {
    loadConfig();
    std::string gateway = *Config::getStr("AMFPHP_HOST") + *Config::getStr("AMFPHP_GATEWAY");
    ServiceManager::init(gateway, Config::getNum("CALL_TIMEOUT"), 0,
                         Config::getNum("MAX_CONCURRENT_CALLS"));
    int resyncs = 0;
    std::vector<std::string> reports;
    ServiceManager::setHooks({[&](const std::string& tag) { reports.push_back(tag); },
                              [&] {
                                  ++resyncs;
                                  return true;
                              }});

    addSession("E2E-KEY", 42);
    LocalStorage::setGlobalOption("authKey", "E2E-KEY");
    std::vector<RemoteEvent> outcomes;
    auto keep = [&](const RemoteEvent& e) { outcomes.push_back(e); };
    ServiceManager::call("QBELL_SVC.ping", {42, "hello"}, keep, keep);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(outcomes[0].type(), RemoteEvent::RESULT) << outcomes[0].toString();
    EXPECT_TRUE(outcomes[0].data()["pong"].toBoolean());
    EXPECT_EQ(outcomes[0].data()["userId"].toNumber(), 42);
    EXPECT_EQ(outcomes[0].data()["args"][1].toString(), "hello");

    // A key the gateway does not know is an expired session: one re-login per fault, two
    // extra attempts 4000 ms apart, then the error.
    LocalStorage::setGlobalOption("authKey", "UNKNOWN");
    outcomes.clear();
    ServiceManager::call("QBELL_SVC.ping", {42}, keep, keep);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    EXPECT_EQ(resyncs, 3);
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-ping-authKey expired"}));
}

}  // namespace
}  // namespace velto
