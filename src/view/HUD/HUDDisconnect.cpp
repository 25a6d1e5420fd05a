#include "view/HUD/HUDDisconnect.h"
#include "platform/display/MouseEvent.h"

namespace velto {

std::shared_ptr<HUDDisconnect> HUDDisconnect::create() {
    return std::shared_ptr<HUDDisconnect>(new HUDDisconnect());
}

HUDDisconnect::HUDDisconnect() : HUDWidget(0xc0392b) {
    setName("disconnect");
    setButtonMode(true);
    addEventListener(rt::MouseEvent::CLICK, [](rt::Event&) {
        if (callBack) {
            callBack();
        }
    });
}

}  // namespace velto
