#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the full-screen switch. A plain stand-in until the widget's own view is built.
class HUDFullScreen : public HUDWidget {
  public:
    static std::shared_ptr<HUDFullScreen> create();

  protected:
    HUDFullScreen();
};

}  // namespace velto
