#pragma once

#include <cstdint>

#include "platform/display/Event.h"

namespace rt {

// A key press or release, sent to the focused object (or the stage) and bubbling up. Key codes
// are the runtime's own numbers (see input/Keyboard.h).
class KeyboardEvent : public Event {
  public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyboardEvent(std::string type, std::uint32_t keyCode = 0, std::uint32_t charCode = 0)
        : Event(std::move(type), true, true), keyCode(keyCode), charCode(charCode) {}

    std::uint32_t keyCode;
    std::uint32_t charCode;  // the Unicode character of the key, 0 when none
    bool shiftKey = false, ctrlKey = false, altKey = false;
};

}  // namespace rt
