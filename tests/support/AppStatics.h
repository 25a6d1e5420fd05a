#pragma once

#include "platform/core/StaticResets.h"
#include "view/game/GameLook.h"

namespace velto::test {

// Every game that is not a masters game gets the first of the random looks, so that screens
// and pictures come out the same in every run.
inline void fixGameLook() {
    GameLook::setRandomSource([](int) { return 0; });
}

// Every static facade of the application back to the start of a run, as a new process would
// find it: each facade registered its own reset (rt::StaticResets). The local store is closed,
// not wiped, so that a next run finds what this one wrote.
inline void resetAppStatics() {
    rt::StaticResets::resetAll();
    fixGameLook();
}

}  // namespace velto::test
