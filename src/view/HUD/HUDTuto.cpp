#include "view/HUD/HUDTuto.h"

#include "utils/Log.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDTuto> HUDTuto::create() {
    auto widget = std::shared_ptr<HUDTuto>(new HUDTuto());
    widget->makeButton([] { Log::info("[HUDTuto::onClicked] the tutorial"); });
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
