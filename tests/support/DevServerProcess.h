#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace velto::test {

// The development server as a child process on a free loopback port.
class DevServerProcess {
  public:
    // The server named by VELTO_DEVSERVER, else the one the build names, else the one built
    // beside this program.
    static std::string programPath() {
        if (const char* env = std::getenv("VELTO_DEVSERVER"); env && *env) {
            return env;
        }
#ifdef VELTO_DEVSERVER_PATH
        if (std::filesystem::exists(VELTO_DEVSERVER_PATH)) {
            return VELTO_DEVSERVER_PATH;
        }
#endif
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : (self.parent_path() / "devserver/velto-devserver").string();
    }

    // Serves `dataDir` (the shipped data unless a test passes a copy of its own). Started
    // again after stop() or crash(), it keeps the same state folder, as a restart does.
    bool start(const std::string& dataDir = VELTO_DATA_DIR) {
        std::string program = programPath();
        if (program.empty() || !std::filesystem::exists(program) || pid_ > 0) {
            return false;
        }
        if (stateDir_.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "velto-devserver-state-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                return false;
            }
            stateDir_ = pattern;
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
        std::vector<std::string> args{path, "--port", "0", "--data", dataDir, "--state", stateDir_};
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
        stop();
        if (!stateDir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(stateDir_, ec);
        }
    }
    // Asks the server to stop and waits for it.
    void stop() {
        end(SIGTERM);
    }
    // Ends the server at once, as a crash or `kill -9` would: it saves nothing on the way out.
    void crash() {
        end(SIGKILL);
    }
    int port() const {
        return port_;
    }
    std::string baseUrl() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/";
    }

    const std::string& stateDir() const {
        return stateDir_;
    }

  private:
    void end(int signal) {
        if (pid_ > 0) {
            kill(pid_, signal);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        port_ = 0;
    }

    pid_t pid_ = 0;
    int port_ = 0;
    std::string stateDir_;
};

}  // namespace velto::test
