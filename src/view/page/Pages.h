#pragma once

namespace velto {

// The pages the navigation can make.
struct Pages {
    // Registers "loading", "login", "home" and "game" with the navigation.
    static void registerAll();
};

}  // namespace velto
