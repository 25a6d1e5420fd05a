#pragma once

#include <vector>

namespace velto {

// What every music visualiser offers its host. A visualiser is also a display object, which the
// host adds as its child; it only sees spectrum frames, never the player.
class IEqualizer {
  public:
    virtual ~IEqualizer() = default;
    // Builds the drawing surfaces; called once, after the host added it and before any draw.
    virtual void init() = 0;
    // One display frame from a spectrum frame (only read, never kept); null clears.
    virtual void draw(const std::vector<double>* frame) = 0;
    // Releases what init built; no draw follows.
    virtual void dispose() = 0;
};

}  // namespace velto
