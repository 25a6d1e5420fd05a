#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the tutorial button. A plain stand-in until the widget's own view is built.
class HUDTuto : public HUDWidget {
  public:
    static std::shared_ptr<HUDTuto> create();

  protected:
    HUDTuto();
};

}  // namespace velto
