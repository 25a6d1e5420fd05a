#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the achievement progress button. A plain stand-in until the widget's own view is
// built.
class HUDAchievements : public HUDWidget {
  public:
    static std::shared_ptr<HUDAchievements> create();

  protected:
    HUDAchievements();
};

}  // namespace velto
