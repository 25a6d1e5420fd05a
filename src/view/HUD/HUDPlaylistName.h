#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the game's playlist name. A plain stand-in until the widget's own view is built.
class HUDPlaylistName : public HUDWidget {
  public:
    static std::shared_ptr<HUDPlaylistName> create();

  protected:
    HUDPlaylistName();
};

}  // namespace velto
