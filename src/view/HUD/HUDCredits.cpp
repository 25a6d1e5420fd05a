#include "view/HUD/HUDCredits.h"

namespace velto {

std::shared_ptr<HUDCredits> HUDCredits::create() {
    return std::shared_ptr<HUDCredits>(new HUDCredits());
}

HUDCredits::HUDCredits() : HUDWidget(0x2f6fd6) {
    setName("credits");
}

}  // namespace velto
