#include "view/HUD/HUDSystem.h"
#include "utils/Device.h"

namespace velto {

std::shared_ptr<HUDSystem> HUDSystem::create() {
    return std::shared_ptr<HUDSystem>(new HUDSystem());
}

HUDSystem::HUDSystem() : HUDWidget(0x34495e) {
    setName("system");
    if (Device::isMobile()) {
        setScale(1.2);
    }
}

}  // namespace velto
