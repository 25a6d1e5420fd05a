#include "view/HUD/HUDConnection.h"

namespace velto {

std::shared_ptr<HUDConnection> HUDConnection::create() {
    return std::shared_ptr<HUDConnection>(new HUDConnection());
}

HUDConnection::HUDConnection() : HUDWidget(0xe74c3c) {
    setName("connection");
    // Shown once there is something to show; it then asks for a header rebuild.
    setVisible(false);
}

}  // namespace velto
