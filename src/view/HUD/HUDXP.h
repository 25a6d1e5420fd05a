#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the level and experience gauge. A plain stand-in until the widget's own view is
// built.
class HUDXP : public HUDWidget {
  public:
    static std::shared_ptr<HUDXP> create();

  protected:
    HUDXP();
};

}  // namespace velto
