/*
 * Offers a header button that does not know what its click leads to: it dispatches a shared signal
 * and leaves the rest to the listeners. The tooltip and icon are changed through a static call
 * that reaches the latest widget made, if it is still alive.
 */
#include "view/HUD/HUDDisconnect.h"

#include "utils/Tools.h"
#include "view/Tooltip.h"

namespace velto {

namespace {

std::weak_ptr<HUDDisconnect>& current() {
    static std::weak_ptr<HUDDisconnect> widget;
    return widget;
}

}  // namespace

std::shared_ptr<HUDDisconnect> HUDDisconnect::create() {
    auto widget = std::shared_ptr<HUDDisconnect>(new HUDDisconnect());
    current() = widget;
    widget->makeButton([] { clicked().dispatch(); });
    Tooltip::addTooltip(widget);
    return widget;
}

// The signal belongs to no widget, so a listener can connect before one exists and stays connected
// when it is replaced.
rt::Signal<>& HUDDisconnect::clicked() {
    static rt::Signal<> signal;
    return signal;
}

HUDDisconnect::HUDDisconnect() : HUDWidget("mcHUDDisconnect") {
    setName("hud_disconnect");
}

void HUDDisconnect::setTooltip(const std::optional<std::string>& text, const std::string& type) {
    auto widget = current().lock();
    if (!widget) {
        return;
    }
    if (text) {
        Tooltip::changeTooltipText(widget, *text);
        Tooltip::changeTooltipType(widget, type);
    } else {
        Tooltip::changeTooltipText(widget, "");
    }
    auto icon = widget->bind<rt::MovieClip>("icon");
    // The icon follows the type even without a text; a type it has no label for leaves its frame
    // unchanged.
    if (Tools::hasLabel(icon, type)) {
        icon->gotoAndStop(type);
    }
}

}  // namespace velto
