#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the button of the weekly friends tournament, blinking while the rank changed.
class HUDTournament : public HUDWidget {
  public:
    static std::shared_ptr<HUDTournament> create();

    // Opens the tournament board; "START" when `start`, else "RANKING".
    static void openPopup(bool start = false);
    void update();
    const std::shared_ptr<rt::MovieClip>& marker() const { return new_; }

  protected:
    HUDTournament();

  private:
    std::shared_ptr<rt::MovieClip> new_;
};

}  // namespace velto
