/*
 * Keeps one shared hook set; `reset` empties it in place, so references stay valid.
 */
#include "classes/LiveGameHooks.h"

namespace velto {

LiveGameHooks& LiveGameHooks::current() {
    static LiveGameHooks hooks;
    return hooks;
}

void LiveGameHooks::reset() {
    current() = LiveGameHooks();
}

}  // namespace velto
