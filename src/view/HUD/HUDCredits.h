#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the player's tokens and the countdown to the next free token. A plain stand-in
// until the widget's own view is built.
class HUDCredits : public HUDWidget {
  public:
    static std::shared_ptr<HUDCredits> create();

  protected:
    HUDCredits();
};

}  // namespace velto
