#include "view/HUD/HUDTournament.h"

namespace velto {

std::shared_ptr<HUDTournament> HUDTournament::create() {
    return std::shared_ptr<HUDTournament>(new HUDTournament());
}

HUDTournament::HUDTournament() : HUDWidget(0x8e44ad) {
    setName("tournament");
    // Shown once there is something to show; it then asks for a header rebuild.
    setVisible(false);
}

}  // namespace velto
