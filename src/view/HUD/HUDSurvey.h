#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the survey link. A plain stand-in until the widget's own view is built.
class HUDSurvey : public HUDWidget {
  public:
    static std::shared_ptr<HUDSurvey> create();

  protected:
    HUDSurvey();
};

}  // namespace velto
