#pragma once

#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the full-screen switch of the desktop build.
class HUDFullScreen : public HUDWidget {
  public:
    static std::shared_ptr<HUDFullScreen> create();

    // The tooltip follows the display state.
    void onDisplayStateChanged(bool fullScreen);

  protected:
    HUDFullScreen();
};

}  // namespace velto
