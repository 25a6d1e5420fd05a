#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the buddies button.
class HUDBuddies : public HUDWidget {
  public:
    static std::shared_ptr<HUDBuddies> create();

  protected:
    HUDBuddies();
};

}  // namespace velto
