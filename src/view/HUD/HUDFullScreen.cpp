#include "view/HUD/HUDFullScreen.h"

#include "utils/Log.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDFullScreen> HUDFullScreen::create() {
    auto widget = std::shared_ptr<HUDFullScreen>(new HUDFullScreen());
    widget->makeButton([] { Log::info("[HUDFullScreen::onClicked]"); });
    std::weak_ptr<HUDFullScreen> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self);
            self->onDisplayStateChanged(false);
        }
    });
    return widget;
}

HUDFullScreen::HUDFullScreen() : HUDWidget("mcHUDFullScreen") {
    setName("hud_fullscreen");
}

void HUDFullScreen::onDisplayStateChanged(bool fullScreen) {
    auto self = std::static_pointer_cast<rt::DisplayObject>(shared_from_this());
    Tooltip::changeTooltipText(self,
                               fullScreen ? "TOOLTIP_FULLSCREEN_ON" : "TOOLTIP_FULLSCREEN_OFF");
}

}  // namespace velto
