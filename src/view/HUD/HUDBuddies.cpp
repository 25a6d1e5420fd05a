#include "view/HUD/HUDBuddies.h"

namespace velto {

std::shared_ptr<HUDBuddies> HUDBuddies::create() {
    return std::shared_ptr<HUDBuddies>(new HUDBuddies());
}

HUDBuddies::HUDBuddies() : HUDWidget(0x2980b9) {
    setName("buddies");
}

}  // namespace velto
