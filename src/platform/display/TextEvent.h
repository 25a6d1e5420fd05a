#pragma once

#include "platform/display/Event.h"

namespace rt {

// Text typed by the user (UTF-8), sent to the focused object; cancelable, bubbling.
class TextEvent : public Event {
  public:
    static constexpr const char* TEXT_INPUT = "textInput";
    static constexpr const char* LINK = "link";

    TextEvent(std::string type, std::string text)
        : Event(std::move(type), true, true), text(std::move(text)) {}

    std::string text;
};

}  // namespace rt
