#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the quit or disconnect button.
class HUDDisconnect : public HUDWidget {
  public:
    static std::shared_ptr<HUDDisconnect> create();

    // Run by a click; each page that shows the widget sets it.
    static inline std::function<void()> callBack;
    // A finished text and the icon's look ("NORMAL" or "WARNING"); no text silences the
    // tooltip and keeps its type.
    static void setTooltip(const std::optional<std::string>& text = std::nullopt,
                           const std::string& type = "NORMAL");

  protected:
    HUDDisconnect();
};

}  // namespace velto
