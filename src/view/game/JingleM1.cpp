/*
 * Hands the base jingle its clip and sound, with the title on.
 */
#include "view/game/JingleM1.h"

namespace velto {

std::shared_ptr<JingleM1> JingleM1::create() {
    return std::shared_ptr<JingleM1>(new JingleM1());
}

JingleM1::JingleM1() : Jingle("mcJingleM1", "jingle1", true) {}

}  // namespace velto
