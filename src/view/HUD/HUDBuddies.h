#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the buddies button. A plain stand-in until the widget's own view is built.
class HUDBuddies : public HUDWidget {
  public:
    static std::shared_ptr<HUDBuddies> create();

  protected:
    HUDBuddies();
};

}  // namespace velto
