#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the weak-network warning. A plain stand-in until the widget's own view is built.
class HUDConnection : public HUDWidget {
  public:
    static std::shared_ptr<HUDConnection> create();

  protected:
    HUDConnection();
};

}  // namespace velto
