/*
 * Holds the one shared set of hooks; reset empties it in place, so references from current stay
 * valid.
 */
#include "classes/ConnectionHooks.h"

namespace velto {

ConnectionHooks& ConnectionHooks::current() {
    static ConnectionHooks hooks;
    return hooks;
}

void ConnectionHooks::reset() {
    current() = ConnectionHooks();
}

}  // namespace velto
