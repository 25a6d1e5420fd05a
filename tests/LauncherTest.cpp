#include "Launcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/DevServerProcess.h"

extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;

// A server that takes connections into its backlog and never answers: every request to it
// stays in flight.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port_ = ntohs(addr.sin_port);
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Starts the client program with its standard error on `errFd` when given; its pid, or -1.
pid_t spawnClient(const std::vector<std::string>& args, const fs::path& dataHome,
                  const std::vector<std::string>& extraEnv = {}, int errFd = -1) {
    const char* bin = std::getenv("VELTO_BINARY_DIR");
    std::string exe = std::string(bin ? bin : VELTO_BINARY_DIR_PATH) + "/velto";
    EXPECT_TRUE(fs::exists(exe)) << exe;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) {
            envText.emplace_back(*e);
        }
    }
    envText.push_back("XDG_DATA_HOME=" + dataHome.string());
    envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    for (auto& e : envText) {
        env.push_back(e.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> argText{exe};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    }
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    return pid;
}

// Runs the client program to its end and returns its wait status.
int runClient(const std::vector<std::string>& args, const fs::path& dataHome) {
    pid_t pid = spawnClient(args, dataHome);
    int status = 0;
    if (pid > 0) {
        ::waitpid(pid, &status, 0);
    }
    return status;
}

// Reads `fd` until `text` has come (true) or the end, or the deadline (false). Waits on the
// descriptor, not on time: the deadline only guards against a hang.
bool readUntil(int fd, const std::string& text, std::string& seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) {
            return false;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        seen.append(buffer, std::size_t(n));
    }
    return true;
}

// A virtual X server for a windowed run, on a display it picks itself; stopped at the end.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(),    "-nolisten", "tcp",
                              "-screen", "0",          "1024x768x24", nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = -1;
        }
        ::close(fds[1]);
        std::string seen;
        if (pid_ > 0 && readUntil(fds[0], "\n", seen)) {
            display_ = ":" + seen.substr(0, seen.find('\n'));
        }
        ::close(fds[0]);
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Empty when no virtual X server could start.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The program ends while its configuration request still waits for an answer: the calls,
// their time-outs and the transport are torn down without touching anything already gone
// (under the sanitizers any such touch ends the program with an error).
TEST(LauncherTest, ExitWithARequestInFlightIsClean) {
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    fs::path home = fs::temp_directory_path() / ("launcher-exit-" + std::to_string(::getpid()));
    fs::create_directories(home);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    for (const char* frames : {"1", "2", "5", "10"}) {
        for (const char* shell : {"--shell=android", "--shell=desktop"}) {
            int status =
                runClient({"--headless", shell, "--frames", frames, "--target-url", url}, home);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << shell << " --frames " << frames << ": status " << status;
        }
    }
    fs::remove_all(home);
}

// SIGINT and SIGTERM end the client by its normal way out, its store written, headless and in
// a window alike, whatever screen it is on.
TEST(LauncherTest, QuitSignalsEndTheClientCleanlyWithItsStoreWritten) {
    test::DevServerProcess server;
    ASSERT_TRUE(server.start());
    VirtualDisplay display;
    struct Case {
        const char* what;
        int signal;
        bool windowed;
    } cases[] = {
        {"headless SIGINT", SIGINT, false},
        {"headless SIGTERM", SIGTERM, false},
        {"windowed SIGINT", SIGINT, true},
        {"windowed SIGTERM", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.windowed && display.display().empty()) {
            std::cerr << "no Xvfb: " << c.what << " not run\n";
            continue;
        }
        fs::path home =
            fs::temp_directory_path() / ("launcher-signal-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(c.signal) + (c.windowed ? "w" : "h"));
        fs::remove_all(home);
        fs::create_directories(home);
        std::vector<std::string> args{"--target-url", server.baseUrl()};
        std::vector<std::string> env;
        if (c.windowed) {
            env = {"DISPLAY=" + display.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
        } else {
            args.insert(args.end(), {"--headless", "--frames", "100000000"});
        }
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        pid_t pid = spawnClient(args, home, env, err[1]);
        ::close(err[1]);
        ASSERT_GT(pid, 0);
        // The watchdog greets once the configuration has arrived: the client is well under way.
        std::string seen;
        EXPECT_TRUE(readUntil(err[0], "[VeltoWorker] hello", seen)) << seen;
        ::kill(pid, c.signal);
        readUntil(err[0], "\x01never", seen);
        ::close(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << (WIFSIGNALED(status) ? " (killed by the signal)" : "");
        std::ifstream store(home / "velto" / "VELTO.json");
        std::stringstream text;
        text << store.rdbuf();
        EXPECT_NE(text.str().find("\"lang\""), std::string::npos) << text.str();
        fs::remove_all(home);
    }
}

}  // namespace
}  // namespace velto
