#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the survey button, there while the profile names a survey.
class HUDSurvey : public HUDWidget {
  public:
    static std::shared_ptr<HUDSurvey> create();

    void update();

  protected:
    HUDSurvey();

  private:
    void onClicked();
};

}  // namespace velto
