#include "platform/core/QuitSignals.h"

#include <csignal>

namespace rt {

namespace {
volatile std::sig_atomic_t g_requested = 0;

void onSignal(int) {
    g_requested = 1;
}
}  // namespace

void QuitSignals::install() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler runs once: a second signal finds the default and ends a program that hangs.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignals::requested() {
    return g_requested != 0;
}

void QuitSignals::reset() {
    g_requested = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace rt
