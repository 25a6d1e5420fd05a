#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the friend invitation button. A plain stand-in until the widget's own view is
// built.
class HUDFriends : public HUDWidget {
  public:
    static std::shared_ptr<HUDFriends> create();

  protected:
    HUDFriends();
};

}  // namespace velto
