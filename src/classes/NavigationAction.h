#pragma once

#include <string>
#include <vector>

namespace velto {

// An action string of the news items and menus: its kind, then ":"-separated arguments.
struct NavigationAction {
    static constexpr const char* LINK = "LINK";
    static constexpr const char* INVITE_FRIENDS = "INVITE_FRIENDS";
    static constexpr const char* ACHIEVEMENTS = "ACHIEVEMENTS";
    static constexpr const char* JS = "JS";
    static constexpr const char* TOPRANK = "TOPRANK";
    static constexpr const char* PRIVATEGAME = "PRIVATEGAME";
    static constexpr const char* JOINGAME = "JOINGAME";
    static constexpr const char* SUPPORT = "SUPPORT";

    // The string split on every ":"; the kind first.
    static std::vector<std::string> split(const std::string& action);
};

}  // namespace velto
