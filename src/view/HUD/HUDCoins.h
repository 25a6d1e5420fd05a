#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the coin count. A plain stand-in until the widget's own view is built.
class HUDCoins : public HUDWidget {
  public:
    static std::shared_ptr<HUDCoins> create();

  protected:
    HUDCoins();
};

}  // namespace velto
