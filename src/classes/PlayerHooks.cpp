/*
 * Keeps one shared hook table, which reset overwrites in place with defaults.
 */
#include "classes/PlayerHooks.h"

namespace velto {

PlayerHooks& PlayerHooks::current() {
    static PlayerHooks hooks;
    return hooks;
}

void PlayerHooks::reset() {
    current() = PlayerHooks{};
}

}  // namespace velto
