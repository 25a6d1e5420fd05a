#pragma once

#include <memory>
#include <string>

#include "view/popup/PopupMessage.h"

namespace velto {

// A message in a larger frame, with one button that is always there; returns nothing.
class PopupBigMessage : public PopupMessage {
  public:
    static std::shared_ptr<PopupBigMessage> create(const std::string& message,
                                                   const std::string& title = "",
                                                   const std::string& buttonLabel = "CLOSE");

  protected:
    PopupBigMessage(const std::string& message, const std::string& title,
                    const std::string& buttonLabel);
};

}  // namespace velto
