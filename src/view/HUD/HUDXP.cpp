#include "view/HUD/HUDXP.h"

namespace velto {

std::shared_ptr<HUDXP> HUDXP::create() {
    return std::shared_ptr<HUDXP>(new HUDXP());
}

HUDXP::HUDXP() : HUDWidget(0x27ae60) {
    setName("xp");
}

}  // namespace velto
