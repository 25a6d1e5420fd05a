#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the settings menu button.
class HUDSystem : public HUDWidget {
  public:
    static std::shared_ptr<HUDSystem> create();

  protected:
    HUDSystem();
};

}  // namespace velto
