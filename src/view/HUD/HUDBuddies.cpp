/*
 * Makes a header button whose click writes a log line; the handler captures nothing, so it needs
 * no weak pointer.
 */
#include "view/HUD/HUDBuddies.h"

#include "utils/Log.h"

namespace velto {

std::shared_ptr<HUDBuddies> HUDBuddies::create() {
    auto widget = std::shared_ptr<HUDBuddies>(new HUDBuddies());
    widget->makeButton([] { Log::info("[HUDBuddies::onClicked] the buddies"); });
    return widget;
}

HUDBuddies::HUDBuddies() : HUDWidget("mcHUDBuddies") {
    setName("hud_buddies");
}

}  // namespace velto
