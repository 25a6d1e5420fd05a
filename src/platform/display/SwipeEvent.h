#pragma once

#include "platform/display/Event.h"

namespace rt {

// A quick drag read as a swipe, sent to the object under its start and bubbling to the stage.
// offsetX is +1 for a swipe to the right and -1 to the left; offsetY +1 down, -1 up.
class SwipeEvent : public Event {
  public:
    static constexpr const char* SWIPE = "gestureSwipe";
    enum class Direction { LEFT, RIGHT, UP, DOWN };

    SwipeEvent(Direction direction)
        : Event(SWIPE, true),
          direction(direction),
          offsetX(direction == Direction::RIGHT  ? 1
                  : direction == Direction::LEFT ? -1
                                                 : 0),
          offsetY(direction == Direction::DOWN ? 1
                  : direction == Direction::UP ? -1
                                               : 0) {}

    Direction direction;
    int offsetX;
    int offsetY;
    double stageX = 0, stageY = 0;
};

}  // namespace rt
