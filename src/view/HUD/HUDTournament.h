#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the weekly friends tournament button. A plain stand-in until the widget's own view
// is built.
class HUDTournament : public HUDWidget {
  public:
    static std::shared_ptr<HUDTournament> create();

  protected:
    HUDTournament();
};

}  // namespace velto
