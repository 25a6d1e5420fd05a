#pragma once

#include "platform/display/DisplayObject.h"

namespace rt {

// One particle of an emitter: plain state that initialisers set and actions move. Positions in
// pixels, velocities in pixels per second, rotation in radians, times in seconds.
struct Particle {
    double x = 0, y = 0;
    double velX = 0, velY = 0;
    double rotation = 0;
    double angVelocity = 0;
    double scale = 1;
    double alpha = 1;
    double lifetime = 0;  // 0: lives until an action kills it
    double age = 0;
    double energy = 1;
    bool isDead = false;
    DisplayObjectPtr image;

    // Back to a new particle's state; the image is dropped.
    void reset() { *this = Particle(); }
};

}  // namespace rt
