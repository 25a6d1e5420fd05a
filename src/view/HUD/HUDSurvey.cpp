#include "view/HUD/HUDSurvey.h"

namespace velto {

std::shared_ptr<HUDSurvey> HUDSurvey::create() {
    return std::shared_ptr<HUDSurvey>(new HUDSurvey());
}

HUDSurvey::HUDSurvey() : HUDWidget(0x7f8c8d) {
    setName("survey");
    // Shown once there is something to show; it then asks for a header rebuild.
    setVisible(false);
}

}  // namespace velto
