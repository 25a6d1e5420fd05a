#include "view/HUD/HUDAchievements.h"

namespace velto {

std::shared_ptr<HUDAchievements> HUDAchievements::create() {
    return std::shared_ptr<HUDAchievements>(new HUDAchievements());
}

HUDAchievements::HUDAchievements() : HUDWidget(0xe67e22) {
    setName("achievements");
    // Shown once there is something to show; it then asks for a header rebuild.
    setVisible(false);
}

}  // namespace velto
