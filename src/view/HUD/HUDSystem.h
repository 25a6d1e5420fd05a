#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the settings menu button. A plain stand-in until the widget's own view is built.
class HUDSystem : public HUDWidget {
  public:
    static std::shared_ptr<HUDSystem> create();

  protected:
    HUDSystem();
};

}  // namespace velto
