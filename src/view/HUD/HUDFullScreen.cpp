#include "view/HUD/HUDFullScreen.h"

namespace velto {

std::shared_ptr<HUDFullScreen> HUDFullScreen::create() {
    return std::shared_ptr<HUDFullScreen>(new HUDFullScreen());
}

HUDFullScreen::HUDFullScreen() : HUDWidget(0x555555) {
    setName("fullScreen");
}

}  // namespace velto
