/*
 * Gives the shared playback another titled clip and its own sound.
 */
#include "view/game/JingleM2.h"

namespace velto {

std::shared_ptr<JingleM2> JingleM2::create() {
    return std::shared_ptr<JingleM2>(new JingleM2());
}

JingleM2::JingleM2() : Jingle("mcJingleM2", "jingle2", true) {}

}  // namespace velto
