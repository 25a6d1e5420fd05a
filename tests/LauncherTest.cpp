#include "Launcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Runs the client program to its end and returns its wait status.
int runClient(const std::vector<std::string>& args, const fs::path& dataHome) {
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
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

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

}  // namespace
}  // namespace velto
