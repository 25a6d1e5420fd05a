#include "view/HUD/HUDTuto.h"

namespace velto {

std::shared_ptr<HUDTuto> HUDTuto::create() {
    return std::shared_ptr<HUDTuto>(new HUDTuto());
}

HUDTuto::HUDTuto() : HUDWidget(0xf1c40f) {
    setName("tuto");
}

}  // namespace velto
