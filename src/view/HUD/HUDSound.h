#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the mute switch. A plain stand-in until the widget's own view is built.
class HUDSound : public HUDWidget {
  public:
    static std::shared_ptr<HUDSound> create();

  protected:
    HUDSound();
};

}  // namespace velto
