#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the world ranking button, blinking while a rank changed.
class HUDTopRanking : public HUDWidget {
  public:
    static std::shared_ptr<HUDTopRanking> create();

    // Opens the ranking popup on a type ("WEEK" by default).
    static void openPopup(const std::string& type = "WEEK");
    void update();
    // The tab a click opens now.
    std::string clickType() const;
    const std::shared_ptr<rt::MovieClip>& marker() const { return new_; }

  protected:
    HUDTopRanking();

  private:
    std::shared_ptr<rt::MovieClip> new_;
};

}  // namespace velto
