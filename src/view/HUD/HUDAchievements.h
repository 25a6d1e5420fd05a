#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the achievements button with the progress in per cent, blinking after a new one.
class HUDAchievements : public HUDWidget {
  public:
    static std::shared_ptr<HUDAchievements> create();

    void updatePercent();
    const std::shared_ptr<rt::MovieClip>& marker() const { return new_; }
    const std::shared_ptr<rt::TextField>& txtPercent() const { return txtPercent_; }
    // The category and id the next click opens the achievements on; empty when none.
    const std::string& lastCategory() const { return lastCategory_; }
    const std::string& lastId() const { return lastId_; }

  protected:
    HUDAchievements();

  private:
    void onClicked();

    std::shared_ptr<rt::MovieClip> new_;
    std::shared_ptr<rt::TextField> txtPercent_;
    std::string lastCategory_, lastId_;
};

}  // namespace velto
