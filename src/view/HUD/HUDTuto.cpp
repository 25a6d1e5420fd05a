/*
 * Makes the tutorial button: a click creates a new tutorial popup and hands it to the popup
 * manager, and the tooltip is added once the texts are loaded, if the widget still exists.
 */
#include "view/HUD/HUDTuto.h"

#include "classes/popup/PopupManager.h"
#include "view/Tooltip.h"
#include "view/popup/PopupTuto.h"

namespace velto {

std::shared_ptr<HUDTuto> HUDTuto::create() {
    auto widget = std::shared_ptr<HUDTuto>(new HUDTuto());
    widget->makeButton([] { PopupManager::show(PopupTuto::create(1), "popup_tuto"); });
    std::weak_ptr<HUDTuto> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_HUD_TUTO");
        }
    });
    return widget;
}

HUDTuto::HUDTuto() : HUDWidget("mcHUDTuto") {
    setName("hud_tuto");
    scaleForMobile();
}

}  // namespace velto
