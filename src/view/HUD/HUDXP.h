#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the level and the gauge of experience towards the next one.
class HUDXP : public HUDWidget {
  public:
    static std::shared_ptr<HUDXP> create();

    void update();
    // Debug mode's click: the level-up animation of the current level (control), of the next
    // level reached at once (shift), or of level 2 after a reset to level 1 (both).
    void debugLevelUp(bool ctrl, bool shift);
    const std::shared_ptr<rt::TextField>& txtLevel() const { return txtLevel_; }
    const std::shared_ptr<rt::MovieClip>& clipMask() const { return clipMask_; }

  protected:
    HUDXP();

  private:
    std::shared_ptr<rt::TextField> txtLevel_;
    std::shared_ptr<rt::MovieClip> clipMask_;
};

}  // namespace velto
