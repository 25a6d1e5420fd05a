/*
 * Runs the development server from its command line until SIGINT or SIGTERM arrives. main() reads
 * the options, opens the state folder, builds the server on that folder's database file, adds the
 * real-time zones, starts it, prints the three addresses and then waits. Signals are blocked
 * before the server is built, and the zones are added before start(). The exit code is 2 when the
 * options or the missing home folder leave nothing to run with, 1 when starting fails and 0 after
 * a signal.
 */
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "DevServer.h"
#include "realtime/RealtimeZones.h"
#include "store/StateFolder.h"

namespace {

// Returns the exit code, so that main() can leave with a plain `return usage()`.
int usage() {
    std::cerr << "usage: velto-devserver [--port N] [--data DIR] [--state DIR] [--fresh]"
                 " [--game-port N] [--buddy-port N] [--scripted] [--debug]\n"
                 "  --port N        port on 127.0.0.1 (0, the default, picks a free one)\n"
                 "  --data DIR      the data folder served under /data/\n"
                 "  --state DIR     where the accounts and the rest are kept (default\n"
                 "                  $XDG_STATE_HOME/velto-devserver or\n"
                 "                  ~/.local/state/velto-devserver)\n"
                 "  --fresh         starts from an empty store, deleting the one kept there\n"
                 "  --game-port N   port of the real-time game zone (0: a free one)\n"
                 "  --buddy-port N  port of the real-time buddy zone (0: a free one)\n"
                 "  --scripted      games advance one step per request (tests)\n"
                 "  --debug         games answer the debug command getCorrectAnswer\n";
    return 2;
}

bool portArg(const char* text, int& port) {
    char* end = nullptr;
    long p = std::strtol(text, &end, 10);
    // Trailing text such as "80x" is refused. A number too big for long comes back from strtol
    // clamped, which is still outside the port range. `port` is written only on success.
    if (*end != '\0' || p < 0 || p > 65535) {
        return false;
    }
    port = static_cast<int>(p);
    return true;
}

// Every connection the server holds is a descriptor: the soft limit goes up to the hard one.
void raiseFileLimit() {
    rlimit files{};
    // Nothing is left to raise once the soft limit has reached the hard one. Failing here is not
    // fatal: the server runs on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) {
        return;
    }
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        // An unlimited hard limit still has the kernel's ceiling.
        rlim_t ceiling = 0;
        std::ifstream("/proc/sys/fs/nr_open") >> ceiling;
        // The ceiling stays 0 when the file cannot be read, and then 65536 is tried.
        files.rlim_cur = ceiling > 0 ? ceiling : 65536;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    int gamePort = 0;
    int buddyPort = 0;
    bool scripted = false;
    bool debug = false;
    std::string data = VELTO_DATA_DIR;
    std::filesystem::path stateDir = devserver::StateFolder::defaultDir();
    bool fresh = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option that needs a value but comes last matches none of these branches and ends in
        // usage().
        if (arg == "--port" && i + 1 < argc) {
            if (!portArg(argv[++i], port)) {
                return usage();
            }
        } else if (arg == "--game-port" && i + 1 < argc) {
            if (!portArg(argv[++i], gamePort)) {
                return usage();
            }
        } else if (arg == "--buddy-port" && i + 1 < argc) {
            if (!portArg(argv[++i], buddyPort)) {
                return usage();
            }
        } else if (arg == "--scripted") {
            scripted = true;
        } else if (arg == "--debug") {
            debug = true;
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--state" && i + 1 < argc && *argv[i + 1]) {
            // An empty name does not get this far but ends in usage(), so an empty stateDir
            // further down can only come from defaultDir().
            stateDir = argv[++i];
        } else if (arg == "--fresh") {
            fresh = true;
        } else {
            return usage();
        }
    }

    raiseFileLimit();

    // Signals are taken by sigwait below, not by whichever server thread they land on.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit the signal mask, so this must come before any server thread is created;
    // a thread with the signals unblocked could take one and end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A peer gone mid-write is handled where the write fails, not by dying.
    std::signal(SIGPIPE, SIG_IGN);

    if (stateDir.empty()) {
        std::cerr << "velto-devserver: no home folder; name the state folder with --state DIR\n";
        return 2;
    }
    // The order of these two matters: locals are destroyed in reverse, so the server goes before
    // the folder object whose database file it was given.
    std::unique_ptr<devserver::StateFolder> folder;
    std::unique_ptr<devserver::DevServer> running;
    try {
        folder = std::make_unique<devserver::StateFolder>(stateDir, fresh);
        running = std::make_unique<devserver::DevServer>(data, folder->databaseFile());
    } catch (const std::exception& e) {
        std::cerr << "velto-devserver: " << e.what() << "\n";
        return 1;
    }
    devserver::DevServer& server = *running;
    server.state().setGameScripted(scripted);
    server.state().setGameDebug(debug);
    auto zones = std::make_unique<devserver::RealtimeZones>(gamePort, buddyPort);
    // Ownership moves to the server on the next line. This plain pointer is kept to ask for the
    // zones' ports after the start, and is good only while the server holds the component.
    devserver::RealtimeZones* realtime = zones.get();
    server.addComponent(std::move(zones));
    if (!server.start(port)) {
        std::cerr << "velto-devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // One write, so that a reader that stops after the first line cannot cut the others off.
    std::string lines =
        "velto-devserver listening on 127.0.0.1:" + std::to_string(server.port()) +
        "\nvelto-devserver game zone veltora on 127.0.0.1:" + std::to_string(realtime->gamePort()) +
        "\nvelto-devserver buddy zone qbell_user on 127.0.0.1:" +
        std::to_string(realtime->buddyPort()) + "\n";
    // Printed only after start(), because a port given as 0 has no real number before that. The
    // flush is needed as main() blocks next, and a reader on a pipe would otherwise wait for the
    // lines.
    std::cout << lines << std::flush;

    int sig = 0;
    // The signal is received here as an ordinary return value, so stop() runs in normal code on
    // the main thread, free of the limits of a signal handler.
    sigwait(&signals, &sig);
    server.stop();
    return 0;
}
