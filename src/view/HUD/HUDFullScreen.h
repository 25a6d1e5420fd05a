#pragma once

#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the full-screen switch of the desktop build.
class HUDFullScreen : public HUDWidget {
  public:
    static constexpr const char* POPUP_NOT_WORKING = "popup_fullscreen_not_working";

    static std::shared_ptr<HUDFullScreen> create();

    // Interactive full screen from the normal state, the normal state from full screen; a
    // refusal of the runtime shows the error box and leaves the state as it was.
    void toggle();
    // The tooltip follows the display state.
    void onDisplayStateChanged(bool fullScreen);

  protected:
    HUDFullScreen();

  private:
    void listenToStage();

    rt::ScopedConnection stageChanges_;
};

}  // namespace velto
