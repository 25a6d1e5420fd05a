#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Signal.h"
#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the quit or disconnect button.
class HUDDisconnect : public HUDWidget {
  public:
    static std::shared_ptr<HUDDisconnect> create();

    // Every click; the page on show listens while it shows the widget, through a connection
    // it owns.
    static rt::Signal<>& clicked();
    // A finished text and the icon's look ("NORMAL" or "WARNING"); no text silences the
    // tooltip and keeps its type.
    static void setTooltip(const std::optional<std::string>& text = std::nullopt,
                           const std::string& type = "NORMAL");

  protected:
    HUDDisconnect();
};

}  // namespace velto
