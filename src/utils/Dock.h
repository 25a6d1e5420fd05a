#pragma once

#include <string>

#include "platform/display/DisplayObject.h"

namespace velto {

// Places an object against an edge or corner of the screen. Works for objects whose parent has
// its origin at the stage's centre and is scaled by the application's global scale.
class Dock {
  public:
    static constexpr const char* TOP = "TOP";
    static constexpr const char* TOP_LEFT = "TOP_LEFT";
    static constexpr const char* LEFT = "LEFT";
    static constexpr const char* BOTTOM_LEFT = "BOTTOM_LEFT";
    static constexpr const char* BOTTOM = "BOTTOM";
    static constexpr const char* BOTTOM_RIGHT = "BOTTOM_RIGHT";
    static constexpr const char* RIGHT = "RIGHT";
    static constexpr const char* TOP_RIGHT = "TOP_RIGHT";

    // Margins are in the parent's units and point inward.
    static void attach(rt::DisplayObject* object, const std::string& side = TOP_LEFT,
                       double marginX = 0, double marginY = 0);
    // The application's global scale (AppInfo) as views read it (never 0).
    static double globalScale();
};

}  // namespace velto
