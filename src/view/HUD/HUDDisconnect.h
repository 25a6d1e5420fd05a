#pragma once

#include <functional>
#include <memory>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the leave button. A plain stand-in until the widget's own view is built.
class HUDDisconnect : public HUDWidget {
  public:
    static std::shared_ptr<HUDDisconnect> create();

    // Run by a click; each page that shows the widget sets it.
    static inline std::function<void()> callBack;

  protected:
    HUDDisconnect();
};

}  // namespace velto
