#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the rankings button. A plain stand-in until the widget's own view is built.
class HUDTopRanking : public HUDWidget {
  public:
    static std::shared_ptr<HUDTopRanking> create();

    // Opens the ranking popup on a type ("WEEK" by default).
    static void openPopup(const std::string& type = "WEEK");

  protected:
    HUDTopRanking();
};

}  // namespace velto
