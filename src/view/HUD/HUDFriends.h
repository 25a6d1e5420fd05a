#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the friend invitation button.
class HUDFriends : public HUDWidget {
  public:
    static std::shared_ptr<HUDFriends> create();

  protected:
    HUDFriends();
};

}  // namespace velto
