#include "view/HUD/HUDTopRanking.h"
#include "utils/Log.h"

namespace velto {

std::shared_ptr<HUDTopRanking> HUDTopRanking::create() {
    return std::shared_ptr<HUDTopRanking>(new HUDTopRanking());
}

HUDTopRanking::HUDTopRanking() : HUDWidget(0x16a085) {
    setName("topRanking");
    // Shown once there is something to show; it then asks for a header rebuild.
    setVisible(false);
}

void HUDTopRanking::openPopup(const std::string& type) {
    Log::info("[HUDTopRanking::openPopup]", type);
}

}  // namespace velto
