#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "DevServer.h"

namespace {

int usage() {
    std::cerr << "usage: velto-devserver [--port N] [--data DIR]\n"
                 "  --port N   port on 127.0.0.1 (0, the default, picks a free one)\n"
                 "  --data DIR the data folder served under /data/\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string data = VELTO_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long p = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || p < 0 || p > 65535) {
                return usage();
            }
            port = static_cast<int>(p);
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else {
            return usage();
        }
    }

    // Signals are taken by sigwait below, not by whichever server thread they land on.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devserver::DevServer server(data);
    if (!server.start(port)) {
        std::cerr << "velto-devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "velto-devserver listening on 127.0.0.1:" << server.port() << std::endl;

    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
    return 0;
}
