/*
 * Makes the settings button, whose click writes a log line; create() adds the tooltip once the
 * texts are loaded and follows page changes for the scale.
 */
#include "view/HUD/HUDSystem.h"

#include "classes/Navigation.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDSystem> HUDSystem::create() {
    auto widget = std::shared_ptr<HUDSystem>(new HUDSystem());
    widget->makeButton([] { Log::info("[HUDSystem::onClicked] the settings menu"); });
    std::weak_ptr<HUDSystem> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_HUD_SYSTEM");
        }
    });
    widget->signals_.emplace_back(Navigation::pageChanged().add([weak](const std::string& page) {
        if (auto self = weak.lock()) {
            // On mobile devices the scale is 1.2, but 1 in a game; on other devices it stays 1.
            self->setScale(Device::isMobile() && page != "game" ? 1.2 : 1);
        }
    }));
    return widget;
}

HUDSystem::HUDSystem() : HUDWidget("mcHUDSystem") {
    setName("hud_system");
    scaleForMobile();
}

}  // namespace velto
