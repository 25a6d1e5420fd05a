#pragma once

#include "platform/display/Event.h"

namespace rt {

class DisplayObject;

// A pointer event; coordinates are in stage units and in the target's own coordinates.
class MouseEvent : public Event {
  public:
    static constexpr const char* CLICK = "click";
    static constexpr const char* DOUBLE_CLICK = "doubleClick";
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";
    static constexpr const char* RELEASE_OUTSIDE = "releaseOutside";

    explicit MouseEvent(std::string type, bool bubbles = true) : Event(std::move(type), bubbles) {}

    double stageX = 0, stageY = 0;
    double localX = 0, localY = 0;
    bool buttonDown = false;
    bool shiftKey = false, ctrlKey = false, altKey = false;
    int delta = 0;  // wheel steps, positive away from the user
    // The other object of an over/out pair (the one left or entered), or null.
    DisplayObject* relatedObject = nullptr;
};

}  // namespace rt
