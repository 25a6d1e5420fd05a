#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the mute switch; the stored mute state is applied when it is made.
class HUDSound : public HUDWidget {
  public:
    static std::shared_ptr<HUDSound> create();
    // Flips the mute state and applies it (the settings menu calls it too).
    static void toogleSound();
    static bool isMuted();

  protected:
    HUDSound();

  private:
    static void apply(bool muted);
};

}  // namespace velto
