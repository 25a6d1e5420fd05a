#pragma once

#include "platform/display/Event.h"

namespace rt {

class DisplayObject;

// The stage's focus moving: FOCUS_OUT to the object losing it, then FOCUS_IN to the new one.
class FocusEvent : public Event {
  public:
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";

    explicit FocusEvent(std::string type, DisplayObject* related = nullptr)
        : Event(std::move(type), true), relatedObject(related) {}

    DisplayObject* relatedObject;
};

}  // namespace rt
