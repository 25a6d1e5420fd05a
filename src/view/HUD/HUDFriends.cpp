#include "view/HUD/HUDFriends.h"
#include "utils/Config.h"

namespace velto {

std::shared_ptr<HUDFriends> HUDFriends::create() {
    return std::shared_ptr<HUDFriends>(new HUDFriends());
}

HUDFriends::HUDFriends() : HUDWidget(0x3b5998) {
    setName("friends");
    setVisible(Config::getBoolean("FB_LOGIN_ENABLED"));
}

}  // namespace velto
