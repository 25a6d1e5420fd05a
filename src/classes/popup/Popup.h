#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classes/popup/IPopup.h"
#include "platform/display/Geometry.h"

namespace velto {

class PopupContainer;

// One request to show a popup: the popup, its id, the opener's function and where it flies in
// from.
struct Popup {
    using OnClosed = std::function<void(const PopupResult&)>;

    std::shared_ptr<IPopup> iPopup;
    // The popup id; empty for none.
    std::string name;
    OnClosed onClosedCallback;
    // The container that shows it; empty before it is shown and after it has gone.
    std::weak_ptr<PopupContainer> container;
    // In stage coordinates; none for the plain entry animation.
    std::optional<rt::Point> startPoint;
};

}  // namespace velto
