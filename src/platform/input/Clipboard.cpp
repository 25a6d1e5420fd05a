/*
 * Keeps one clipboard for the process, using the installed functions or else a string in memory.
 */
#include "platform/input/Clipboard.h"

namespace rt {

namespace {
struct State {
    std::string memory;
    Clipboard::Getter get;
    Clipboard::Setter set;
};
// Built on first use, so static initialisers elsewhere can already call it.
State& state() {
    static State s;
    return s;
}
}  // namespace

std::string Clipboard::getText() {
    auto& s = state();
    return s.get ? s.get() : s.memory;
}

void Clipboard::setText(const std::string& text) {
    auto& s = state();
    if (s.set) {
        s.set(text);
    } else {
        s.memory = text;
    }
}

void Clipboard::setBackend(Getter get, Setter set) {
    auto& s = state();
    s.get = std::move(get);
    s.set = std::move(set);
}

}  // namespace rt
