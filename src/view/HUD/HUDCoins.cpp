#include "view/HUD/HUDCoins.h"

namespace velto {

std::shared_ptr<HUDCoins> HUDCoins::create() {
    return std::shared_ptr<HUDCoins>(new HUDCoins());
}

HUDCoins::HUDCoins() : HUDWidget(0xd6a52f) {
    setName("coins");
}

}  // namespace velto
