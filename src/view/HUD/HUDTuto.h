#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the button of the tutorial.
class HUDTuto : public HUDWidget {
  public:
    static std::shared_ptr<HUDTuto> create();

  protected:
    HUDTuto();
};

}  // namespace velto
