/*
 * Hands each message to the installed sink, or prints it to standard error while the sink is
 * empty. The sink is copied under the mutex and called after unlocking, so it may itself report or
 * replace the sink.
 */
#include "platform/core/Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace rt {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
Diagnostics::Sink& sink() {
    static Diagnostics::Sink s;
    return s;
}
}  // namespace

void Diagnostics::setSink(Sink s) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(s);
}

void Diagnostics::report(Level level, const std::string& message) {
    Sink s;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        s = sink();
    }
    if (s) {
        s(level, message);
        return;
    }
    static const char* names[] = {"INFO", "WARNING", "ERROR"};
    std::fprintf(stderr, "%s : %s\n", names[level], message.c_str());
}

}  // namespace rt
